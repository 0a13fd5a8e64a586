#pragma once
// A network provider's resource tree for the host enumeration: the children
// of each container by its remote name, laid out as the platform returns them.

#include <windows.h>
#include <winnetwk.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "net/NetApi.h"

namespace TESTS {

struct ResourceEntry {
    std::wstring name;
    DWORD displayType;
    DWORD usage;
};

inline ResourceEntry Container(std::wstring name) {
    return {std::move(name), RESOURCEDISPLAYTYPE_DOMAIN, RESOURCEUSAGE_CONTAINER};
}
inline ResourceEntry Server(std::wstring name) {
    return {L"\\\\" + name, RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER};
}
inline ResourceEntry Share(std::wstring name) {
    return {std::move(name), RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE};
}

class FakeProviderTree : public IP::NetApi {
public:
    DWORD WkstaGetInfo(const std::wstring&, IP::WkstaRecord&) override { return ERROR_BAD_NETPATH; }
    DWORD ServerGetInfo(const std::wstring&, IP::ServerRecord&) override { return ERROR_BAD_NETPATH; }
    DWORD WkstaUserEnum(const std::wstring&, std::vector<std::wstring>&) override { return ERROR_BAD_NETPATH; }
    DWORD GetJoinInformation(const std::wstring&, std::wstring& name) override {
        name = workgroup;
        return 0;
    }
    DWORD EnumResource(NETRESOURCEW* parent, DWORD& count, void* buffer, DWORD size) override {
        const std::wstring key = parent && parent->lpRemoteName ? parent->lpRemoteName : L"";
        {
            std::lock_guard<std::mutex> guard(lock);
            enumerated.push_back(key);
        }
        if (gated.count(key)) {
            ++waiting;
            WaitForSingleObject(gate, 30000);
            --waiting;
        }
        if (failing.count(key)) return ERROR_NO_NETWORK;
        auto it = tree.find(key);
        if (it == tree.end() || it->second.empty()) return ERROR_NO_MORE_ITEMS;
        const auto& children = it->second;
        DWORD bytes = static_cast<DWORD>(children.size() * sizeof(NETRESOURCEW));
        for (const auto& c : children) bytes += static_cast<DWORD>((c.name.size() + 1) * sizeof(wchar_t));
        if (bytes > size || children.size() > count) return ERROR_MORE_DATA;
        auto* entries = static_cast<NETRESOURCEW*>(buffer);
        auto* text = reinterpret_cast<wchar_t*>(entries + children.size());
        for (size_t i = 0; i < children.size(); ++i) {
            entries[i] = NETRESOURCEW{};
            entries[i].dwScope = RESOURCE_GLOBALNET;
            entries[i].dwDisplayType = children[i].displayType;
            entries[i].dwUsage = children[i].usage;
            std::memcpy(text, children[i].name.c_str(), (children[i].name.size() + 1) * sizeof(wchar_t));
            entries[i].lpRemoteName = text;
            text += children[i].name.size() + 1;
        }
        count = static_cast<DWORD>(children.size());
        return NO_ERROR;
    }

    std::wstring workgroup = L"WORKGROUP";
    std::map<std::wstring, std::vector<ResourceEntry>> tree;
    std::set<std::wstring> failing;
    std::set<std::wstring> gated;  // these wait for `gate`
    HANDLE gate = nullptr;
    std::atomic<int> waiting{0};
    std::mutex lock;
    std::vector<std::wstring> enumerated;
};

}  // namespace TESTS
