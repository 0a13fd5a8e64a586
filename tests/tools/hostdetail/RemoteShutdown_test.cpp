#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "foundation/StringUtil.h"
#include "net/FakeResolver.h"
#include "tools/hostdetail/FakeShutdownCalls.h"
#include "settings/IniFile.h"
#include "settings/PasswordCipher.h"
#include "tools/hostdetail/RemoteShutdown.h"

using TESTS::FakeShutdownCalls;

namespace {

struct ShutdownFixture : testing::Test {
    std::shared_ptr<FakeShutdownCalls> fake = std::make_shared<FakeShutdownCalls>();
    SYSTEM::ScopedSlot<HOSTDETAIL::ShutdownCallsSlot> scoped{fake};
};

}  // namespace

TEST_F(ShutdownFixture, ConnectsToIpcShareShutsDownAndDisconnects) {
    const wchar_t password[] = L"secret";
    EXPECT_EQ(HOSTDETAIL::ShutdownHost(L"server1", L"admin", password), HOSTDETAIL::RESULT_SHUTDOWN_SENT);
    EXPECT_EQ(fake->calls, (std::vector<std::wstring>{
                               L"add \\\\server1\\IPC$ admin secret",
                               L"lookup server1 SeRemoteShutdownPrivilege",
                               L"enable",
                               L"shutdown server1",
                               L"lookup server1 SeRemoteShutdownPrivilege",
                               L"disable",
                               L"cancel \\\\server1\\IPC$",
                           }));
}

TEST_F(ShutdownFixture, OwnNameUsesTheLocalPrivilegeAndNoUserNoConnection) {
    EXPECT_EQ(HOSTDETAIL::ShutdownHost(L"THISPC", L"", nullptr), HOSTDETAIL::RESULT_SHUTDOWN_SENT);
    EXPECT_EQ(fake->calls.front(), L"lookup THISPC SeShutdownPrivilege");
    for (const auto& call : fake->calls) EXPECT_EQ(call.find(L"IPC$"), std::wstring::npos) << call;
}

TEST_F(ShutdownFixture, NoPasswordIsPassedAsNone) {
    HOSTDETAIL::ShutdownHost(L"server1", L"me", nullptr);
    EXPECT_EQ(fake->calls.front(), L"add \\\\server1\\IPC$ me (none)");
}

// Each failing step and the code it ends in; a shutdown that went out stays
// "sent" whatever the clean-up after it does.
TEST_F(ShutdownFixture, EachFailureGivesItsCode) {
    struct Case {
        const char* name;
        DWORD FakeShutdownCalls::*error;
        DWORD value;
        int code;
    } cases[] = {
        {"logon", &FakeShutdownCalls::addError, ERROR_LOGON_FAILURE, HOSTDETAIL::RESULT_LOGON_FAILED},
        {"token", &FakeShutdownCalls::tokenError, ERROR_ACCESS_DENIED, HOSTDETAIL::RESULT_PRIVILEGE_FAILED},
        {"lookup", &FakeShutdownCalls::lookupError, ERROR_NO_SUCH_PRIVILEGE, HOSTDETAIL::RESULT_PRIVILEGE_FAILED},
        {"not all assigned", &FakeShutdownCalls::enableError, ERROR_NOT_ALL_ASSIGNED,
         HOSTDETAIL::RESULT_PRIVILEGE_FAILED},
        {"shutdown", &FakeShutdownCalls::shutdownError, ERROR_BAD_NETPATH, HOSTDETAIL::RESULT_SHUTDOWN_FAILED},
        {"disable after sent", &FakeShutdownCalls::disableError, ERROR_ACCESS_DENIED, HOSTDETAIL::RESULT_SHUTDOWN_SENT},
        {"logoff after sent", &FakeShutdownCalls::cancelError, ERROR_NOT_CONNECTED, HOSTDETAIL::RESULT_SHUTDOWN_SENT},
    };
    for (const auto& c : cases) {
        auto calls = std::make_shared<FakeShutdownCalls>();
        (*calls).*c.error = c.value;
        SYSTEM::ScopedSlot<HOSTDETAIL::ShutdownCallsSlot> scoped{calls};
        EXPECT_EQ(HOSTDETAIL::ShutdownHost(L"server1", L"admin", L"pw"), c.code) << c.name;
        const bool shutdownCalled = std::find(calls->calls.begin(), calls->calls.end(), L"shutdown server1") !=
                                    calls->calls.end();
        EXPECT_EQ(shutdownCalled,
                  c.code == HOSTDETAIL::RESULT_SHUTDOWN_SENT || c.code == HOSTDETAIL::RESULT_SHUTDOWN_FAILED)
            << c.name;
        // A connection that was made is always given up again.
        const bool connected = c.code != HOSTDETAIL::RESULT_LOGON_FAILED;
        EXPECT_EQ(calls->calls.back() == L"cancel \\\\server1\\IPC$", connected) << c.name;
    }
}

TEST_F(ShutdownFixture, SetPrivilegeReportsTheFailingCallsError) {
    fake->enableError = ERROR_NOT_ALL_ASSIGNED;
    DWORD error = 0;
    EXPECT_FALSE(HOSTDETAIL::SetPrivilege(L"SeShutdownPrivilege", L"", true, &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED));
    EXPECT_TRUE(HOSTDETAIL::SetPrivilege(L"SeShutdownPrivilege", L"", false, &error));
    EXPECT_EQ(error, 0u);
}

TEST(HostResultText, TableOfCodes) {
    struct Case {
        int code;
        DWORD error;
        bool unresolved;
        const wchar_t* text;
    } cases[] = {
        {0, 0, false, L"MACアドレスが不明です。"},
        {1, 0, false, L"WakeOnLANパケットを送信しました。"},
        {2, 0, false, L"WakeOnLANに失敗しました。"},
        {3, 0, true, L"名前解決できないホストです。"},
        {3, 0, false, L"ホスト名が不明です。"},
        {4, 0, false, L"シャットダウン失敗：ログオン出来ません。"},
        {5, 0, false, L"シャットダウン失敗：リモートシャットダウン権が設定できません。"},
        {6, 0, false, L"シャットダウン失敗：不明なエラー。"},
        {7, 0, false, L"シャットダウン失敗：ログオフ出来ません。"},
        {8, 0, false, L"シャットダウンコマンドの送信が完了しました。"},
        {9, 5, false, L"OpenProcessToken Error Code : 5"},
        {10, 1313, false, L"LookupPrivilegeValue Error Code : 1313"},
        {11, 1300, false, L"AdjustTokenPrivileges Error Code : 1300"},
        {12, 0, false, L"メモリの確保に失敗しました。"},
        {13, 0, false, L""},
    };
    for (const auto& c : cases) EXPECT_EQ(HOSTDETAIL::HostResultText(c.code, c.error, c.unresolved), c.text) << c.code;
}

// The platform's own-host check asks the resolver: a name that maps to
// 127.0.0.1 is this machine.
TEST(ShutdownPrivilege, NameOfThisMachineThroughTheResolver) {
    auto resolver = std::make_shared<TESTS::FakeResolver>();
    resolver->forward[{AF_INET, L"thispc"}] = {L"127.0.0.1"};
    resolver->forward[{AF_INET, L"otherpc"}] = {L"192.0.2.7"};
    TESTS::ScopedResolver scoped{resolver};
    EXPECT_EQ(HOSTDETAIL::ShutdownPrivilegeName(L"thispc"), L"SeShutdownPrivilege");
    EXPECT_EQ(HOSTDETAIL::ShutdownPrivilegeName(L"otherpc"), L"SeRemoteShutdownPrivilege");
    EXPECT_EQ(HOSTDETAIL::ShutdownPrivilegeName(L"unknown"), L"SeRemoteShutdownPrivilege");
}

// The account of a shutdown from section "Account" of the settings file.
TEST(ShutdownAccount, FromTheSettingsOrTheRunningUser) {
    TESTS::TempDir dir;
    const std::wstring saved = GetIniFilePath();
    auto write = [&dir](const std::wstring& accountLines) {
        const std::wstring text = L"[Corvale]\r\n[Account]\r\n" + accountLines + L"\r\n";
        SetIniFilePath(dir.Write(L"corvale5.ini", STRING::WideToMultiByte(text, 932)));
    };
    std::wstring stored = L"pa ss\"word";
    ASSERT_TRUE(SYSTEM::EncryptPassword(stored));

    write(L"AccountType=1\r\nUserName=admin\r\nPassWord=" + stored);
    IniFile settings;
    auto account = HOSTDETAIL::ReadShutdownAccount(settings);
    EXPECT_EQ(account.user, L"admin");
    ASSERT_NE(account.Password(), nullptr);
    EXPECT_STREQ(account.Password(), L"pa ss\"word");

    // No user name: ShutdownHost then makes no connection.
    write(L"AccountType=1\r\nUserName=");
    account = HOSTDETAIL::ReadShutdownAccount(settings);
    EXPECT_EQ(account.user, L"");

    write(L"AccountType=0\r\nUserName=admin\r\nPassWord=" + stored);
    account = HOSTDETAIL::ReadShutdownAccount(settings);
    wchar_t name[256] = {};
    DWORD size = 256;
    ASSERT_TRUE(GetUserNameW(name, &size));
    EXPECT_EQ(account.user, name);
    EXPECT_EQ(account.Password(), nullptr);
    SetIniFilePath(saved);
}
