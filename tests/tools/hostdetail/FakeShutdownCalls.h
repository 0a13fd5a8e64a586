// The shutdown calls of the host actions, recorded in order; each call's
// failure is chosen by the test.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/UniqueHandle.h"
#include "tools/hostdetail/RemoteShutdown.h"

namespace TESTS {

class FakeShutdownCalls : public HOSTDETAIL::ShutdownCalls {
public:
    DWORD AddConnection(const std::wstring& remoteName, const std::wstring& user, const wchar_t* password) override {
        calls.push_back(L"add " + remoteName + L" " + user + L" " + (password ? password : L"(none)"));
        return addError;
    }
    DWORD CancelConnection(const std::wstring& remoteName) override {
        calls.push_back(L"cancel " + remoteName);
        return cancelError;
    }
    DWORD OpenToken(SYSTEM::UniqueHandle&) override { return tokenError; }
    DWORD LookupPrivilege(const std::wstring& system, const std::wstring& privilege, LUID&) override {
        calls.push_back(L"lookup " + system + L" " + privilege);
        return lookupError;
    }
    DWORD AdjustPrivilege(HANDLE, const LUID&, bool enable) override {
        calls.push_back(enable ? L"enable" : L"disable");
        return enable ? enableError : disableError;
    }
    DWORD InitiateShutdown(const std::wstring& host) override {
        calls.push_back(L"shutdown " + host);
        return shutdownError;
    }
    bool IsOwnHost(const std::wstring& host) override { return host == ownName; }

    std::vector<std::wstring> calls;
    std::wstring ownName = L"THISPC";
    DWORD addError = 0, cancelError = 0, tokenError = 0, lookupError = 0, enableError = 0, disableError = 0,
          shutdownError = 0;
};

}  // namespace TESTS
