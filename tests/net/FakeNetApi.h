#pragma once
// Network-management answers recorded per server, and a resource list.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <lm.h>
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

    DWORD RemoteTimeOfDay(const std::wstring& server, IP::TimeOfDayRecord& out, bool& hasData) override {
        std::lock_guard<std::mutex> hold(lock);
        ++todCalls;
        hasData = false;
        auto it = times.find(server);
        if (it == times.end()) return ERROR_BAD_NETPATH;
        out = it->second;
        hasData = true;
        return 0;
    }
    DWORD UserGetInfo(const std::wstring& server, const std::wstring& user, IP::UserRecord& out) override {
        std::lock_guard<std::mutex> hold(lock);
        ++userCalls;
        auto it = accounts.find(server + L"|" + user);
        if (it == accounts.end()) return NERR_UserNotFound;
        out = it->second;
        return 0;
    }
    DWORD UserModalsMaxPasswordAge(const std::wstring& server, DWORD& maxAge) override {
        std::lock_guard<std::mutex> hold(lock);
        auto it = maxPasswordAge.find(server);
        if (it == maxPasswordAge.end()) return ERROR_ACCESS_DENIED;
        maxAge = it->second;
        return 0;
    }
    // Hands out the recorded shares `shareBatch` at a time.
    DWORD ShareEnum(const std::wstring& server, std::vector<IP::ShareRecord>& out, DWORD& resume) override {
        std::lock_guard<std::mutex> hold(lock);
        out.clear();
        auto it = shares.find(server);
        if (it == shares.end()) return ERROR_BAD_NETPATH;
        const size_t end = std::min(it->second.size(), static_cast<size_t>(resume) + shareBatch);
        for (size_t i = resume; i < end; ++i) out.push_back(it->second[i]);
        resume = static_cast<DWORD>(end);
        return end < it->second.size() ? ERROR_MORE_DATA : 0;
    }
    DWORD EnumSharedPrinters(const std::wstring& server, std::vector<std::wstring>& names) override {
        std::lock_guard<std::mutex> hold(lock);
        printerServers.push_back(server);
        auto it = printers.find(server);
        if (it == printers.end()) return ERROR_INVALID_NAME;
        names = it->second;
        return 0;
    }

    std::mutex lock;
    // Keyed by the server text the callers pass ("\\\\host").
    std::map<std::wstring, IP::TimeOfDayRecord> times;
    // Keyed by server + "|" + user name.
    std::map<std::wstring, IP::UserRecord> accounts;
    std::map<std::wstring, DWORD> maxPasswordAge;
    std::map<std::wstring, std::vector<IP::ShareRecord>> shares;
    size_t shareBatch = 2;
    std::map<std::wstring, std::vector<std::wstring>> printers;
    std::vector<std::wstring> printerServers;
    int todCalls = 0;
    int userCalls = 0;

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
