#pragma once
// Network-management answers recorded per server, and a resource list.

#include <windows.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/NetApi.h"

namespace TESTS {

class FakeNetApi : public IP::NetApi {
public:
    DWORD WkstaGetInfo(const std::wstring& server, IP::WkstaRecord& out) override {
        auto it = wksta.find(server);
        if (it == wksta.end()) return ERROR_BAD_NETPATH;
        out = it->second;
        return 0;
    }
    DWORD ServerGetInfo(const std::wstring& server, IP::ServerRecord& out) override {
        auto it = servers.find(server);
        if (it == servers.end()) return ERROR_BAD_NETPATH;
        out = it->second;
        return 0;
    }
    DWORD WkstaUserEnum(const std::wstring& server, std::vector<std::wstring>& out) override {
        auto it = users.find(server);
        if (it == users.end()) return ERROR_INVALID_PARAMETER;
        out = it->second;
        return 0;
    }
    DWORD GetJoinInformation(const std::wstring&, std::wstring& name) override {
        name = joined;
        return 0;
    }
    // Writes the recorded children as NETRESOURCEW entries followed by their
    // names, as the platform lays them out.
    DWORD EnumResource(NETRESOURCEW*, DWORD& count, void* buffer, DWORD size) override {
        ++enumCalls;
        if (enumWait) WaitForSingleObject(enumWait, 10000);
        if (enumError) return enumError;
        if (children.empty()) return ERROR_NO_MORE_ITEMS;
        // As many entries as the count and the buffer allow.
        DWORD n = static_cast<DWORD>(children.size()) < count ? static_cast<DWORD>(children.size()) : count;
        for (DWORD bytes = 0;; --n) {
            bytes = n * sizeof(NETRESOURCEW);
            for (DWORD i = 0; i < n; ++i) bytes += static_cast<DWORD>((children[i].size() + 1) * sizeof(wchar_t));
            if (bytes <= size || n == 0) break;
        }
        if (n == 0) return ERROR_MORE_DATA;
        auto* entries = static_cast<NETRESOURCEW*>(buffer);
        auto* text = reinterpret_cast<wchar_t*>(entries + n);
        for (DWORD i = 0; i < n; ++i) {
            const std::wstring& name = children[i];
            entries[i] = NETRESOURCEW{};
            std::memcpy(text, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
            entries[i].lpRemoteName = text;
            text += name.size() + 1;
        }
        count = n;
        return 0;
    }

    std::map<std::wstring, IP::WkstaRecord> wksta;
    std::map<std::wstring, IP::ServerRecord> servers;
    std::map<std::wstring, std::vector<std::wstring>> users;
    std::wstring joined;
    std::vector<std::wstring> children;
    DWORD enumError = 0;
    HANDLE enumWait = nullptr;
    int enumCalls = 0;
};

using ScopedNetApi = SYSTEM::ScopedSlot<IP::NetApiSlot>;

}  // namespace TESTS
