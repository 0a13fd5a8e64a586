#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <lm.h>
#include <wbemidl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "TestSupport.h"
#include "foundation/ConnWmi.h"
#include "foundation/TimeText.h"
#include "net/FakeNetApi.h"
#include "net/FakeResolver.h"
#include "net/RemoteTimeOfDay.h"
#include "settings/IniFile.h"
#include "tools/hostdetail/DetailInfoWorker.h"
#include "tools/hostdetail/GetTimeWorker.h"
#include "tools/hostdetail/HostDetailWorker.h"
#include "tools/hostdetail/UpdateHostWorker.h"
#include "tools/hostdetail/UserDetailWorker.h"

namespace {

struct HostDetailFixture : testing::Test {
    std::shared_ptr<TESTS::FakeNetApi> net = std::make_shared<TESTS::FakeNetApi>();
    TESTS::ScopedNetApi scopedNet{net};
    std::shared_ptr<TESTS::FakeResolver> resolver = std::make_shared<TESTS::FakeResolver>();
    TESTS::ScopedResolver scopedResolver{resolver};
    TESTS::TempDir dir;
    std::wstring savedIni = GetIniFilePath();

    HostDetailFixture() { SetIniFilePath(dir.Write(L"settings.ini", "[Corvale]\r\n[Account]\r\nAccountType=0\r\n")); }
    ~HostDetailFixture() override { SetIniFilePath(savedIni); }
};

using TimeWorker = HostDetailFixture;
using UserWorker = HostDetailFixture;
using InventoryWorker = HostDetailFixture;
using DetailWorker = HostDetailFixture;
using UpdateWorker = HostDetailFixture;

// A TCP listener on a loopback address and port of the test's namespace.
class Listener {
public:
    Listener(const char* address, unsigned short port) {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        _socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        inet_pton(AF_INET, address, &sa.sin_addr);
        ok = bind(_socket, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0 && listen(_socket, 8) == 0;
        _thread = std::thread([this] {
            for (;;) {
                SOCKET c = accept(_socket, nullptr, nullptr);
                if (c == INVALID_SOCKET) return;
                ++accepted;
                closesocket(c);
            }
        });
    }
    ~Listener() {
        closesocket(_socket);
        _thread.join();
        WSACleanup();
    }
    bool ok = false;
    std::atomic<int> accepted{0};

private:
    SOCKET _socket;
    std::thread _thread;
};

// The texts a time worker hands over, collected.
struct Clock {
    std::mutex lock;
    std::vector<std::wstring> texts;
    WORKER::GetTimeWorker::Callback callback() {
        return [this](const std::wstring& text) {
            std::lock_guard<std::mutex> hold(lock);
            texts.push_back(text);
        };
    }
    size_t count() {
        std::lock_guard<std::mutex> hold(lock);
        return texts.size();
    }
};

std::wstring UnixText(unsigned long long seconds) {
    wchar_t buffer[32] = {};
    SYSTEM::UnixTimeToLocalText(seconds, buffer, 32);
    return buffer;
}

}  // namespace

TEST(RemoteTime, PlatformCallDoesNotEndTheProcessUnderWine) {
    // Wine has no NetRemoteTOD; asking must fail quietly, not abort.
    std::wstring text = L"unchanged";
    long zone = 0;
    SYSTEM::GetRemoteTimeOfDay(L"127.0.0.1", text, zone, L"%d/%02d/%02d %02d:%02d:%02d");
    if (IP::RunsOnWine()) {
        EXPECT_EQ(text, L"unchanged");
        EXPECT_EQ(zone, -1);
    }
}

TEST_F(TimeWorker, ZoneSuffixesAndServerNames) {
    const std::pair<long, const wchar_t*> zones[] = {
        {-1, L"(GMT)"}, {-540, L"(GMT9:00)"}, {-570, L"(GMT9:00)"}, {300, L"(GMT-5:00)"}, {0, L"(GMT0:00)"}};
    for (auto [zone, suffix] : zones) EXPECT_EQ(WORKER::GetTimeWorker::ZoneSuffix(zone), suffix) << zone;

    // 2020-01-02 03:04:05 UTC.
    net->times[L"\\\\pc1"] = {1577934245, -540};
    std::wstring text, expected;
    long zone = 0;
    for (const wchar_t* host : {L"pc1", L"\\\\pc1"}) {
        text.clear();
        SYSTEM::GetRemoteTimeOfDay(host, text, zone, L"%d/%02d/%02d %02d:%02d:%02d");
        EXPECT_FALSE(text.empty()) << host;
        EXPECT_EQ(zone, -540);
    }
    EXPECT_EQ(text.substr(0, 16), UnixText(1577934245));
    EXPECT_EQ(text.size(), 19u);
}

TEST_F(TimeWorker, DeliversTheHostsTimeUntilCancelledThenThePlaceholder) {
    net->times[L"\\\\pc1"] = {1577934245, -540};
    Clock clock;
    WORKER::GetTimeWorker worker(L"pc1", clock.callback(), 100);
    std::thread run([&] { worker.exec(); });
    // Nothing at once: the first reading comes after one interval.
    EXPECT_EQ(clock.count(), 0u);
    for (int i = 0; i < 200 && clock.count() < 3; ++i) Sleep(10);
    worker.Cancel();
    run.join();
    ASSERT_GE(clock.texts.size(), 3u);
    for (size_t i = 0; i + 1 < clock.texts.size(); ++i) {
        EXPECT_EQ(clock.texts[i].substr(0, 16), UnixText(1577934245));
        EXPECT_EQ(clock.texts[i].substr(19), L"(GMT9:00)");
    }
    EXPECT_EQ(clock.texts.back(), L"----/--/-- --：--：--(GMT)");
    EXPECT_TRUE(worker.IsDone());
}

TEST_F(TimeWorker, AHostThatStopsAnsweringEndsTheClock) {
    net->times[L"\\\\pc1"] = {1577934245, -1};
    Clock clock;
    WORKER::GetTimeWorker worker(L"pc1", clock.callback(), 50);
    std::thread run([&] { worker.exec(); });
    for (int i = 0; i < 200 && clock.count() < 1; ++i) Sleep(10);
    {
        std::lock_guard<std::mutex> hold(net->lock);
        net->times.clear();
    }
    EXPECT_EQ(worker.Wait(5000), static_cast<DWORD>(WAIT_OBJECT_0));
    run.join();
    ASSERT_GE(clock.texts.size(), 2u);
    EXPECT_EQ(clock.texts.front().substr(19), L"(GMT)");
    EXPECT_EQ(clock.texts.back(), WORKER::GetTimeWorker::kPlaceholder);
}

TEST_F(UserWorker, AccountTextsFromTheHost) {
    const DWORD day = 86400;
    IP::UserRecord open;
    open.name = L"taro";
    open.fullName = L"山田 太郎";
    open.comment = L"営業";
    open.countryCode = 81;
    open.flags = UF_SCRIPT;
    open.acctExpires = 0xFFFFFFFF;
    open.passwordAge = 10 * day;
    open.lastLogon = 1577934245;
    IP::UserRecord locked = open;
    locked.name = L"jiro";
    locked.flags = UF_ACCOUNTDISABLE | UF_PASSWD_CANT_CHANGE | UF_DONT_EXPIRE_PASSWD;
    locked.acctExpires = 1577934245;
    locked.workstations = L"PC1,PC2";
    locked.lastLogon = 0;
    IP::UserRecord expired = open;
    expired.name = L"saburo";
    expired.passwordAge = 50 * day;
    net->accounts[L"\\\\pc1|taro"] = open;
    net->accounts[L"\\\\pc1|jiro"] = locked;
    net->accounts[L"\\\\pc1|saburo"] = expired;
    net->maxPasswordAge[L"\\\\pc1"] = 42 * day;

    struct Case {
        const wchar_t* user;
        std::vector<std::wstring> values;  // "*": any date text
    } cases[] = {
        {L"taro",
         {L"taro", L"山田 太郎", L"営業", L"81", L"有効", L"無期限", L"*", L"future", L"可", L"すべて",
          UnixText(1577934245), L""}},
        {L"jiro",
         {L"jiro", L"山田 太郎", L"営業", L"81", L"無効", UnixText(1577934245), L"*", L"無期限", L"不可", L"PC1,PC2",
          L"", L""}},
        {L"saburo",
         {L"saburo", L"山田 太郎", L"営業", L"81", L"有効", L"無期限", L"*", L"past", L"可", L"すべて",
          UnixText(1577934245), L""}},
    };
    wchar_t now[32] = {};
    SYSTEM::ShiftedNowText(0, false, now, 32);
    for (const auto& c : cases) {
        UserDetailInfo record;
        record.Reset(11);
        WORKER::UserDetailWorker worker(&record, L"pc1", c.user);
        worker.exec();
        EXPECT_TRUE(worker.IsDone());
        EXPECT_TRUE(record.available) << c.user;
        ASSERT_EQ(record.rows.size(), 12u);
        for (size_t i = 0; i < 12; ++i) {
            const std::wstring& want = c.values[i];
            const std::wstring& got = record.rows[i];
            if (want == L"*") {
                EXPECT_EQ(got.size(), 16u) << c.user << " " << i;
            } else if (want == L"future") {
                EXPECT_GT(got, std::wstring(now)) << c.user;
            } else if (want == L"past") {
                EXPECT_EQ(got.size(), 16u);
                EXPECT_LT(got, std::wstring(now)) << c.user;
            } else {
                EXPECT_EQ(got, want) << c.user << " " << i;
            }
        }
    }
    // A domain whose passwords never expire.
    net->maxPasswordAge[L"\\\\pc1"] = 0xFFFFFFFF;
    UserDetailInfo record;
    WORKER::UserDetailWorker(&record, L"pc1", L"taro").exec();
    EXPECT_EQ(record.rows[7], L"無期限");
}

TEST_F(UserWorker, RefusedNamesAndUnknownUsersAreNotAvailable) {
    const int before = net->userCalls;
    for (const wchar_t* user : {L"", L"abcdefghijklmnopqrstu", L"a/b", L"..."}) {
        UserDetailInfo record;
        WORKER::UserDetailWorker worker(&record, L"pc1", user);
        worker.exec();
        EXPECT_FALSE(record.available) << user;
        EXPECT_EQ(record.rows, std::vector<std::wstring>(12)) << user;
    }
    EXPECT_EQ(net->userCalls, before);
    // The host knows no such user: nothing to show, and said so.
    UserDetailInfo record;
    WORKER::UserDetailWorker(&record, L"pc1", L"nobody").exec();
    EXPECT_EQ(net->userCalls, before + 1);
    EXPECT_FALSE(record.available);
    EXPECT_EQ(record.rows, std::vector<std::wstring>(12));
}

TEST(InventoryTexts, BiosAndMemory) {
    struct Case {
        const wchar_t *maker, *version, *date, *text;
    } cases[] = {
        {L"ACME", L"1.02", L"20190520000000.000000+000", L"ACME 1.02,2019/05/20"},
        {L"", L"1.02", L"20190520000000.000000+000", L"1.02,2019/05/20"},
        {L"", L"", L"20190520000000.000000+000", L"2019/05/20"},
        {L"ACME", L"1.02", L"20190520", L"ACME 1.02"},
        {L"ACME", L"", L"", L"ACME"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WORKER::HostDetailWorker::BiosText(c.maker, c.version, c.date), c.text) << c.text;
    EXPECT_EQ(WORKER::HostDetailWorker::KbText(L"1024"), L"1024 KB");
    EXPECT_EQ(WORKER::HostDetailWorker::KbText(L""), L"");
    EXPECT_EQ(WORKER::HostDetailWorker::BytesAsKbText(L"8589934592"), L"8388608 KB");
    EXPECT_EQ(WORKER::HostDetailWorker::BytesAsKbText(L""), L"");
}

TEST_F(InventoryWorker, ThisComputerFromWmiWithItsOwnSharesAndPrinters) {
    // This computer is asked without any server name ("\\" would name none).
    net->shares[L""] = {{L"A", L"C:\\a"}, {L"B", L"C:\\b"}, {L"C", L"C:\\c"}};
    net->printers[L""] = {L"printer one", L"printer two"};
    HostDetailInfo record;
    record.Reset(12);
    WORKER::HostDetailWorker worker(&record, L"", L"", L"", 0);
    worker.exec();
    EXPECT_TRUE(worker.IsDone());
    ASSERT_TRUE(record.available);
    EXPECT_TRUE(record.ready);
    ASSERT_EQ(record.rows.size(), 13u);
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(name, &size);
    EXPECT_EQ(_wcsicmp(record.rows[0].c_str(), name), 0) << record.rows[0];
    EXPECT_FALSE(record.rows[4].empty());  // the processor
    EXPECT_EQ(record.rows[7].substr(record.rows[7].size() - 3), L" KB");
    EXPECT_EQ(record.rows[9], L"");  // not reported by this WMI
    // Three shares read in batches of two.
    ASSERT_EQ(record.shares.size(), 3u);
    EXPECT_EQ(record.shares[L"　　B"], L"C:\\b");
    ASSERT_EQ(record.printers.size(), 2u);
    EXPECT_EQ(record.printers[L"1"], L"printer two");
    EXPECT_EQ(net->printerServers, std::vector<std::wstring>{L""});
}

TEST_F(InventoryWorker, AnAccountWithoutUserNameFailsBeforeAnyShareOrPrinter) {
    net->shares[L"\\\\pc1"] = {{L"A", L"C:\\a"}};
    net->printers[L"\\\\pc1"] = {L"printer"};
    HostDetailInfo record;
    record.Reset(12);
    WORKER::HostDetailWorker worker(&record, L"pc1", L"", L"secret", 1);
    worker.exec();
    EXPECT_TRUE(worker.IsDone());
    EXPECT_FALSE(record.available);
    EXPECT_FALSE(record.ready);
    EXPECT_TRUE(record.shares.empty());
    EXPECT_TRUE(record.printers.empty());
    EXPECT_TRUE(net->printerServers.empty());
}

TEST(WmiClient, StatesAndTheirTexts) {
    const std::pair<int, const wchar_t*> texts[] = {
        {0, L""},
        {1, L"ユーザ名またはパスワードが未設定です。"},
        {5, L"対象ホストへの接続に失敗しました。"},
        {7, L"WQLの発行に失敗しました。"},
        {8, L"列挙情報のセキュリティレベル設定に失敗しました。"},
        {9, L"不明なエラーが発生しました。"},
    };
    for (auto [state, text] : texts) EXPECT_EQ(SYSTEM::ConnWmi::ErrorText(state), text);
    SYSTEM::ConnWmi client;
    EXPECT_FALSE(client.Connect(L"pc1", false, L"user", nullptr));
    EXPECT_EQ(client.State(), 1);
    EXPECT_FALSE(client.Connect(L"pc1", false, nullptr, L"secret"));
    EXPECT_EQ(client.State(), 1);
    std::wstring domain, user;
    SYSTEM::ConnWmi::SplitUser(L"CORP\\taro", L"pc1", domain, user);
    EXPECT_EQ(domain, L"CORP");
    EXPECT_EQ(user, L"taro");
    SYSTEM::ConnWmi::SplitUser(L"taro", L"pc1", domain, user);
    EXPECT_EQ(domain, L"pc1");
    EXPECT_EQ(user, L"taro");
    // A query that finds nothing leaves the values as they were.
    ASSERT_TRUE(client.Connect(L"", true));
    std::map<std::wstring, std::wstring> values = {{L"Name", L"kept"}};
    EXPECT_TRUE(client.Query(L"Select * from Win32_Processor where Name = 'no such processor'", values));
    EXPECT_EQ(values[L"Name"], L"kept");
    client.Release();
}

TEST_F(InventoryWorker, AnEnumerationThatBreaksOffFailsTheQueryAndTheInventory) {
    // Next of this computer's enumerator fails: at once, after a whole
    // object, or handing over an object with its failure.
    struct Case {
        const char* name;
        int objectsFirst;
        bool objectWithFailure;
        HRESULT failure;
    } cases[] = {
        {"at once", 0, false, static_cast<HRESULT>(WBEM_E_FAILED)},
        {"after an object", 1, false, static_cast<HRESULT>(WBEM_E_TRANSPORT_FAILURE)},
        {"with an object", 0, true, static_cast<HRESULT>(WBEM_E_FAILED)},
    };
    for (const auto& c : cases) {
        int calls = 0;
        SYSTEM::ScopedSlot<SYSTEM::WmiNextSlot> failing(
            [&](IEnumWbemClassObject* enumerator, LONG timeoutMs, IWbemClassObject** object, ULONG* returned) {
                if (calls++ < c.objectsFirst) return SYSTEM::PlatformWmiNext(enumerator, timeoutMs, object, returned);
                if (c.objectWithFailure) SYSTEM::PlatformWmiNext(enumerator, timeoutMs, object, returned);
                return c.failure;
            });
        SYSTEM::ConnWmi client;
        ASSERT_TRUE(client.Connect(L"", true)) << c.name;
        std::map<std::wstring, std::wstring> values = {{L"Name", L"kept"}};
        EXPECT_FALSE(client.Query(L"Select * from Win32_Processor", values)) << c.name;
        EXPECT_EQ(client.State(), 7) << c.name;
        EXPECT_EQ(client.GetErrorText(), L"WQLの発行に失敗しました。") << c.name;
        client.Release();
    }
    // The host detail: no inventory, rather than an empty one as if read.
    SYSTEM::ScopedSlot<SYSTEM::WmiNextSlot> failing(
        [](IEnumWbemClassObject*, LONG, IWbemClassObject** object, ULONG* returned) {
            *object = nullptr;
            *returned = 0;
            return static_cast<HRESULT>(WBEM_E_FAILED);
        });
    net->shares[L""] = {{L"A", L"C:\\a"}};
    HostDetailInfo record;
    record.Reset(12);
    WORKER::HostDetailWorker worker(&record, L"", L"", L"", 0);
    worker.exec();
    EXPECT_TRUE(worker.IsDone());
    EXPECT_FALSE(record.available);
    EXPECT_FALSE(record.ready);
    EXPECT_TRUE(record.shares.empty());
}

TEST_F(DetailWorker, ThisComputerIsAskedLocallyWithoutAProbe) {
    // Even with a stored account, this computer is asked as the running user.
    SetIniFilePath(dir.Write(L"account.ini", "[Corvale]\r\n[Account]\r\nAccountType=1\r\nUserName=\r\n"));
    resolver->forward[{AF_INET, L"me"}] = {L"127.0.0.1"};
    IP::UserRecord user;
    user.name = L"taro";
    net->accounts[L"\\\\me|taro"] = user;
    WORKER::DetailInfoWorker worker(L"me", L"taro");
    worker.exec();
    EXPECT_TRUE(worker.IsDone());
    EXPECT_TRUE(worker.ok);
    EXPECT_TRUE(worker.userRecord.available);
    EXPECT_EQ(worker.userRecord.rows[0], L"taro");
    EXPECT_TRUE(worker.hostRecord.available);
    EXPECT_TRUE(worker.hostRecord.ready);
    EXPECT_FALSE(worker.hostRecord.rows[0].empty());
}

TEST_F(DetailWorker, ARemoteHostIsReachedOnPort139Only) {
    Listener netbios("127.0.0.2", 139);
    ASSERT_TRUE(netbios.ok);
    resolver->forward[{AF_INET, L"pc2"}] = {L"127.0.0.2"};
    resolver->forward[{AF_INET, L"gone"}] = {L"127.0.0.3"};
    IP::UserRecord user;
    user.name = L"hanako";
    net->accounts[L"\\\\pc2|hanako"] = user;
    {
        WORKER::DetailInfoWorker worker(L"pc2", L"hanako");
        worker.exec();
        EXPECT_TRUE(worker.ok);
        EXPECT_EQ(netbios.accepted.load(), 1);
        EXPECT_EQ(worker.userRecord.rows[0], L"hanako");
        // The account type 0 connects as the running user; Wine's WMI has
        // no remote hosts, so the inventory failed.
        EXPECT_FALSE(worker.hostRecord.available);
    }
    const int calls = net->userCalls;
    for (const wchar_t* host : {L"gone", L"unknown"}) {
        WORKER::DetailInfoWorker worker(host, L"hanako");
        worker.exec();
        EXPECT_TRUE(worker.IsDone());
        EXPECT_FALSE(worker.ok) << host;
    }
    // No question was asked of a host that could not be reached.
    EXPECT_EQ(net->userCalls, calls);
}

TEST_F(DetailWorker, EachJobFillsItsOwnRecords) {
    resolver->forward[{AF_INET, L"me"}] = {L"127.0.0.1"};
    IP::UserRecord a, b;
    a.name = L"a";
    b.name = L"b";
    net->accounts[L"\\\\me|a"] = a;
    net->accounts[L"\\\\me|b"] = b;
    WORKER::DetailInfoWorker first(L"me", L"a");
    WORKER::DetailInfoWorker second(L"me", L"b");
    std::thread one([&] { first.exec(); });
    std::thread two([&] { second.exec(); });
    one.join();
    two.join();
    EXPECT_EQ(first.userRecord.rows[0], L"a");
    EXPECT_EQ(second.userRecord.rows[0], L"b");
    // A job given up before it starts writes nothing.
    WORKER::DetailInfoWorker cancelled(L"me", L"a");
    cancelled.Cancel();
    cancelled.exec();
    EXPECT_TRUE(cancelled.cancelRequest.load());
    EXPECT_EQ(cancelled.userRecord.rows[0], L"");
}

TEST_F(UpdateWorker, NamesFillTheirOwnAddressFields) {
    resolver->forward[{AF_INET, L"pc-a"}] = {L"127.0.0.5"};
    resolver->forward[{AF_INET, L"pc-b"}] = {L"127.0.0.6", L"127.0.0.7"};
    struct Writes {
        std::mutex lock;
        std::map<int, std::wstring> fields;
    } writesA, writesB;
    auto writer = [](Writes& w) {
        return [&w](int id, const std::wstring& text) {
            std::lock_guard<std::mutex> hold(w.lock);
            w.fields[id] = text;
        };
    };
    WORKER::UpdateHostWorker a(writer(writesA), {L"pc-a"}, {}, {}, {});
    WORKER::UpdateHostWorker b(writer(writesB), {L"pc-b"}, {}, {}, {});
    std::thread runA([&] { a.exec(); });
    std::thread runB([&] { b.exec(); });
    runA.join();
    runB.join();
    EXPECT_EQ(writesA.fields[3160], L"127.0.0.5");
    EXPECT_EQ(writesA.fields[3170], L"");
    EXPECT_EQ(writesB.fields[3160], L"127.0.0.6,127.0.0.7");
    EXPECT_EQ(writesB.fields[3170], L"");
    // Loopback has no neighbours: one entry without MAC per search.
    ASSERT_EQ(a.macMap.size(), 1u);
    EXPECT_EQ(a.macMap.begin()->second.ipv4_list, STRING::WStrVecEx{L"127.0.0.5"});
    ASSERT_EQ(b.macMap.size(), 1u);
    EXPECT_EQ(b.macMap.begin()->second.ipv4_list.size(), 2u);
    // The host keeps the name it was looked up by.
    EXPECT_EQ(a.hostName, L"pc-a");

    // A name that resolves to nothing empties the field.
    Writes writesC;
    WORKER::UpdateHostWorker c(writer(writesC), {L"nothing"}, {}, {}, {});
    c.exec();
    EXPECT_EQ(writesC.fields[3160], L"");
}

TEST_F(UpdateWorker, AddressesFindTheirNamesAndACancelStops) {
    resolver->reverse[L"5.0.0.127.in-addr.arpa"] = {0, {L"pc-five.example"}};
    WORKER::UpdateHostWorker worker(nullptr, {}, {L"127.0.0.5"}, {}, {});
    worker.exec();
    EXPECT_FALSE(worker.cancelled);
    EXPECT_EQ(worker.hostName, L"pc-five.example");
    EXPECT_EQ(worker.addressNames[L"127.0.0.5"], L"pc-five.example");

    WORKER::UpdateHostWorker stopped(nullptr, {}, {L"127.0.0.5"}, {}, {});
    stopped.cancelRequest = true;
    stopped.exec();
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(stopped.macMap.empty());
    EXPECT_TRUE(stopped.hostName.empty());
}
