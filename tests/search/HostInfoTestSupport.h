#pragma once
// A result list on the test database for the host information workers, a
// recorded remote registry, and the neighbour rows they read.

#include <winsock2.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeAdapterSource.h"
#include "TestSupport.h"
#include "foundation/RemoteRegistry.h"
#include "foundation/SqliteDb.h"
#include "results/ResultColumns.h"
#include "results/ResultTestSupport.h"
#include "results/SearchResultList.h"

namespace TESTS {

// A ping-mode list whose rows the workers write; cells are read back from
// the store.
class WorkerRows {
public:
    WorkerRows() {
        EnsureResultTables();
        list = std::make_unique<RESULTLIST::SearchResultList>(&view, 30);
        list->mode = RESULTLIST::FIND_PING;
        EXPECT_TRUE(list->InitColumns(Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::MAC, DispItemID::MAKER,
                                             DispItemID::USER, DispItemID::OS, DispItemID::IE, DispItemID::DC,
                                             DispItemID::MSTBROWS, DispItemID::VIRTUAL, DispItemID::DOMAIN,
                                             DispItemID::COMMENT}),
                                      RESULTLIST::DispItemTitles()));
    }
    // A stored row with its IPv4 column written.
    std::unique_ptr<RESULTLIST::SearchResultRow> Row(const std::wstring& ipv4) { return list->AddRow(0, ipv4); }
    // A row object that nothing has written yet.
    std::unique_ptr<RESULTLIST::SearchResultRow> Unwritten() { return list->NewRow(); }
    // The stored text of a column of a row.
    std::wstring Stored(const RESULTLIST::SearchResultRow& row, DispItemID column) {
        SYSTEM::SqliteDb::ResultSet rs;
        const std::wstring name = RESULTLIST::GetSqlColumnName(C(column), false, RESULTLIST::IPTYPE_NONE);
        EXPECT_TRUE(SYSTEM::SqliteDb::Instance(L"")->Query(
            L"SELECT " + name + L" FROM search_result WHERE handle = ? AND lparam = ?",
            {list->Handle(), static_cast<long long>(row.LParam())}, rs));
        return rs.rows.empty() || rs.rows[0].empty() ? L"<no row>" : rs.rows[0][0];
    }
    long long RowCount() { return StoredRows(list->Handle()); }

    FakeListView view;
    std::unique_ptr<RESULTLIST::SearchResultList> list;
};

// Remote registries per host: key path -> value name -> (type, bytes).
class FakeRemoteRegistry : public SYSTEM::RemoteRegistryApi {
public:
    struct Value {
        DWORD type;
        std::vector<BYTE> bytes;
    };
    static Value Text(const std::wstring& text) {
        Value v{REG_SZ, {}};
        const auto* p = reinterpret_cast<const BYTE*>(text.c_str());
        v.bytes.assign(p, p + (text.size() + 1) * sizeof(wchar_t));
        return v;
    }

    LSTATUS Connect(const std::wstring& host, HKEY root, HKEY* out) override {
        ++connects;
        if (connectGate) WaitForSingleObject(connectGate, 10000);
        std::lock_guard<std::mutex> guard(_lock);
        if (!hosts.count(host) || root != HKEY_LOCAL_MACHINE) return ERROR_BAD_NETPATH;
        *out = _handle(host, L"");
        return ERROR_SUCCESS;
    }
    LSTATUS OpenKey(HKEY key, const std::wstring& path, DWORD options, REGSAM access, HKEY* out) override {
        std::lock_guard<std::mutex> guard(_lock);
        lastAccess = access;
        const auto& [host, parent] = _keys.at(_index(key));
        if (options != 0 || !parent.empty() || !hosts[host].count(path)) return ERROR_FILE_NOT_FOUND;
        *out = _handle(host, path);
        return ERROR_SUCCESS;
    }
    LSTATUS QueryValue(HKEY key, const std::wstring& name, DWORD* type, BYTE* data, DWORD* size) override {
        std::lock_guard<std::mutex> guard(_lock);
        const auto& [host, path] = _keys.at(_index(key));
        auto& values = hosts[host][path];
        auto it = values.find(name);
        if (it == values.end()) return ERROR_FILE_NOT_FOUND;
        const auto& bytes = it->second.bytes;
        if (bytes.size() > *size) {
            *size = static_cast<DWORD>(bytes.size());
            return ERROR_MORE_DATA;
        }
        *type = it->second.type;
        std::memcpy(data, bytes.data(), bytes.size());
        *size = static_cast<DWORD>(bytes.size());
        return ERROR_SUCCESS;
    }
    LSTATUS CloseKey(HKEY) override {
        ++closes;
        return ERROR_SUCCESS;
    }

    std::map<std::wstring, std::map<std::wstring, std::map<std::wstring, Value>>> hosts;
    HANDLE connectGate = nullptr;
    std::atomic<int> connects{0}, closes{0};
    REGSAM lastAccess = 0;
    // Keys handed out (connections and opened keys).
    int Handed() {
        std::lock_guard<std::mutex> guard(_lock);
        return static_cast<int>(_keys.size());
    }

private:
    HKEY _handle(const std::wstring& host, const std::wstring& path) {
        _keys.push_back({host, path});
        return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(_keys.size()) * 16);
    }
    size_t _index(HKEY key) { return static_cast<size_t>(reinterpret_cast<ULONG_PTR>(key) / 16 - 1); }
    std::mutex _lock;
    std::vector<std::pair<std::wstring, std::wstring>> _keys;
};

using ScopedRemoteRegistry = SYSTEM::ScopedSlot<SYSTEM::RemoteRegistrySlot>;

// MAC bytes from "AA-BB-CC-DD-EE-FF".
inline std::vector<BYTE> MacBytes(const std::wstring& text) {
    std::vector<BYTE> out;
    for (size_t i = 0; i + 2 <= text.size(); i += 3)
        out.push_back(static_cast<BYTE>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

inline MIB_IPNETROW ArpRow(const wchar_t* address, const std::wstring& mac) {
    MIB_IPNETROW row{};
    row.dwAddr = Sockaddr(address).Ipv4.sin_addr.S_un.S_addr;
    row.dwType = MIB_IPNET_TYPE_DYNAMIC;
    const auto bytes = MacBytes(mac);
    row.dwPhysAddrLen = static_cast<DWORD>(bytes.size());
    std::memcpy(row.bPhysAddr, bytes.data(), bytes.size());
    return row;
}

inline MIB_IPNET_ROW2 NeighbourRow(const wchar_t* address, const std::wstring& mac) {
    MIB_IPNET_ROW2 row = Neighbour(address);
    const auto bytes = MacBytes(mac);
    std::memcpy(row.PhysicalAddress, bytes.data(), bytes.size());
    return row;
}

}  // namespace TESTS
