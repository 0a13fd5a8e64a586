// The jobs that ask a host for its workstation, user, server and browser
// information and write the answers into result rows.

#include "HostInfoTestSupport.h"

#include <lm.h>

#include <functional>
#include <thread>

#include "net/FakeNetApi.h"
#include "search/workers/IEWorker.h"
#include "search/workers/ServerInfoWorker.h"
#include "search/workers/WkstaInfoWorker.h"
#include "search/workers/WkstaUserWorker.h"

using TESTS::FakeRemoteRegistry;

namespace {

const wchar_t* const kIEKey = L"Software\\Microsoft\\Internet Explorer";

class RowQueryWorkers : public testing::Test {
protected:
    RowQueryWorkers() {
        // A Windows 7 workstation with a user, a domain controller role and
        // a browser version; every other host answers nothing.
        net->wksta[L"\\\\pc1"] = {500, L"PC1", L"OFFICE", 6, 1};
        net->servers[L"\\\\pc1"] = {SV_TYPE_DOMAIN_CTRL | SV_TYPE_MASTER_BROWSER, L"経理の共有"};
        net->users[L"\\\\pc1"] = {L"yamada", L"suzuki"};
        registry->hosts[L"pc1"][kIEKey][L"svcVersion"] = FakeRemoteRegistry::Text(L"11.0.19041.0");
    }
    TESTS::WorkerRows rows;
    std::shared_ptr<TESTS::FakeNetApi> net = std::make_shared<TESTS::FakeNetApi>();
    TESTS::ScopedNetApi scopedNet{net};
    std::shared_ptr<FakeRemoteRegistry> registry = std::make_shared<FakeRemoteRegistry>();
    TESTS::ScopedRemoteRegistry scopedRegistry{registry};
    TESTS::TraceCapture trace;
};

using Make = std::function<std::unique_ptr<WORKER::RowQueryWorker>(const std::wstring&, RESULTLIST::SearchResultRow*)>;
template <class W>
Make Maker() {
    return [](const std::wstring& target, RESULTLIST::SearchResultRow* row) { return std::make_unique<W>(target, row); };
}

struct Case {
    const char* name;
    Make make;
    std::vector<std::pair<DispItemID, std::wstring>> answers;  // for pc1
    std::vector<DispItemID> written;
    const wchar_t* failure;  // trace text before the target
};

std::vector<Case> Cases() {
    return {
        {"WkstaInfo", Maker<WORKER::WkstaInfoWorker>(),
         {{DispItemID::OS, L"Win7/Server2008R2,WHS2011"}, {DispItemID::DOMAIN, L"OFFICE"}},
         {DispItemID::OS},  // DOMAIN: see WorkstationInfoKeepsADomainAnotherJobWrote
         L"ワークステーション情報取得失敗:"},
        {"WkstaUser", Maker<WORKER::WkstaUserWorker>(), {{DispItemID::USER, L"yamada"}}, {DispItemID::USER},
         L"ユーザー名取得失敗:"},
        {"ServerInfo", Maker<WORKER::ServerInfoWorker>(),
         {{DispItemID::DC, L"PrimaryDomainContoler"},
          {DispItemID::MSTBROWS, L"SegmentMasterBrowser"},
          {DispItemID::COMMENT, L"経理の共有"}},
         {DispItemID::DC, DispItemID::MSTBROWS, DispItemID::COMMENT},
         L"サーバー情報取得失敗:"},
        {"IE", Maker<WORKER::IEWorker>(), {{DispItemID::IE, L"11.0.19041.0"}}, {DispItemID::IE},
         L"データの取得に失敗しました。："},
    };
}

}  // namespace

TEST_F(RowQueryWorkers, AnswersGoToEveryRowAndFailuresLeaveEmptyTextsAndATraceLine) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Two rows of one host get the same answers.
        auto first = rows.Row(L"10.0.0.1");
        auto second = rows.Row(L"10.0.0.1");
        auto worker = c.make(L"pc1", first.get());
        worker->AddRow(second.get());
        worker->exec();
        EXPECT_EQ(worker->Wait(0), WAIT_OBJECT_0);
        for (const auto& [column, text] : c.answers) {
            EXPECT_EQ(rows.Stored(*first, column), text);
            EXPECT_EQ(rows.Stored(*second, column), text);
        }
        // A host that does not answer: empty texts, one trace line naming it.
        if (c.name == std::string("IE")) registry->hosts[L"pc2"][kIEKey];  // key without the value
        auto failed = rows.Row(L"10.0.0.2");
        failed->Cell(static_cast<int>(c.written.front()))->SetValue(L"old");
        auto other = c.make(L"pc2", failed.get());
        other->exec();
        for (DispItemID column : c.written) EXPECT_EQ(rows.Stored(*failed, column), L"") << static_cast<int>(column);
        EXPECT_NE(trace.Text().find(std::wstring(c.failure) + L"pc2"), std::wstring::npos) << trace.Text();
    }
}

TEST_F(RowQueryWorkers, WorkstationInfoKeepsADomainAnotherJobWrote) {
    auto written = rows.Row(L"10.0.0.1");
    written->Cell(static_cast<int>(DispItemID::DOMAIN))->SetValue(L"CORP");
    auto empty = rows.Row(L"10.0.0.1");
    WORKER::WkstaInfoWorker worker(L"pc1", written.get());
    worker.AddRow(empty.get());
    worker.exec();
    EXPECT_EQ(rows.Stored(*written, DispItemID::DOMAIN), L"CORP");
    EXPECT_EQ(rows.Stored(*written, DispItemID::OS), L"Win7/Server2008R2,WHS2011");
    EXPECT_EQ(rows.Stored(*empty, DispItemID::DOMAIN), L"OFFICE");
    // A failed query does not blank a domain either.
    WORKER::WkstaInfoWorker failed(L"pc2", written.get());
    failed.exec();
    EXPECT_EQ(rows.Stored(*written, DispItemID::DOMAIN), L"CORP");
    EXPECT_EQ(rows.Stored(*written, DispItemID::OS), L"");
}

TEST_F(RowQueryWorkers, CancelledBeforeTheyRunTheyAreDoneAtOnceAndWriteNothing) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        const long long before = rows.RowCount();
        auto row = rows.Unwritten();
        auto worker = c.make(L"pc1", row.get());
        worker->Cancel();
        EXPECT_EQ(worker->Wait(0), WAIT_OBJECT_0);
        worker->exec();
        EXPECT_EQ(row->LParam(), -1);
        EXPECT_EQ(rows.RowCount(), before);
    }
    EXPECT_EQ(registry->connects.load(), 0);
}

TEST_F(RowQueryWorkers, BrowserVersionFailuresAreTracedWithTheReadersMessage) {
    registry->hosts[L"pc3"][L"Software\\Other"];
    registry->hosts[L"pc4"][kIEKey][L"svcVersion"] = {REG_SZ, std::vector<BYTE>(400, 'a')};
    const struct {
        const wchar_t* target;
        const wchar_t* message;
    } cases[] = {
        {L"", L"ホスト名が不明です。"},
        {L"nohost", L"レジストリ接続に失敗しました。"},
        {L"pc3", L"サブキーの取得に失敗しました。"},
        {L"pc4", L"データの取得に失敗しました。"},  // longer than the 300-byte buffer
    };
    for (const auto& c : cases) {
        auto row = rows.Row(L"10.0.0.3");
        row->Cell(static_cast<int>(DispItemID::IE))->SetValue(L"old");
        WORKER::IEWorker worker(c.target, row.get());
        worker.exec();
        EXPECT_EQ(rows.Stored(*row, DispItemID::IE), L"") << c.target;
        EXPECT_NE(trace.Text().find(std::wstring(c.message) + L"：" + c.target + L"\r\n"), std::wstring::npos)
            << c.target;
    }
    // The remote key is opened for reading in the 64-bit view; every key
    // handed out is closed again.
    EXPECT_EQ(registry->lastAccess, static_cast<REGSAM>(KEY_READ | KEY_WOW64_64KEY));
    EXPECT_EQ(registry->closes.load(), registry->Handed());
}

TEST_F(RowQueryWorkers, CancelEndsAPendingRemoteRegistryWait) {
    SYSTEM::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    registry->connectGate = gate.get();
    auto row = rows.Row(L"10.0.0.1");
    WORKER::IEWorker worker(L"pc1", row.get());
    std::thread runner([&] { worker.exec(); });
    while (registry->connects.load() == 0) Sleep(1);
    const ULONGLONG start = GetTickCount64();
    worker.Cancel();
    EXPECT_EQ(worker.Wait(5000), WAIT_OBJECT_0);
    EXPECT_LT(GetTickCount64() - start, 2000u);
    runner.join();
    EXPECT_EQ(rows.Stored(*row, DispItemID::IE), L"");
    EXPECT_NE(trace.Text().find(L"キャンセルされました。：pc1"), std::wstring::npos);
    // The remote call that was left behind still ends and closes its key.
    SetEvent(gate.get());
    for (int i = 0; i < 500 && registry->closes.load() < 1; ++i) Sleep(5);
    EXPECT_EQ(registry->closes.load(), 1);
}

TEST(RemoteRegistryReader, ReadsTheValueAndReportsEachFailureByItsCode) {
    auto registry = std::make_shared<FakeRemoteRegistry>();
    TESTS::ScopedRemoteRegistry scoped(registry);
    registry->hosts[L"pc1"][kIEKey][L"svcVersion"] = FakeRemoteRegistry::Text(L"9.0");
    registry->hosts[L"pc1"][kIEKey][L"Count"] = {REG_DWORD, {1, 0, 0, 0}};
    const struct {
        const wchar_t* host;
        HKEY root;
        const wchar_t* key;
        const wchar_t* value;
        int code;
    } cases[] = {
        {L"pc1", HKEY_LOCAL_MACHINE, kIEKey, L"svcVersion", 0}, {L"", HKEY_LOCAL_MACHINE, kIEKey, L"svcVersion", 1},
        {L"pc1", HKEY_CURRENT_USER, kIEKey, L"svcVersion", 2},  {L"pc1", HKEY_LOCAL_MACHINE, L"x", L"svcVersion", 3},
        {L"pc1", HKEY_LOCAL_MACHINE, kIEKey, L"none", 4},       {L"pc1", HKEY_LOCAL_MACHINE, kIEKey, L"Count", 4},
    };
    for (const auto& c : cases) {
        SYSTEM::RegistryReader reader;
        reader.value = L"stale";
        EXPECT_EQ(SYSTEM::ReadRemoteRegistryValue(reader, c.host, c.root, c.key, c.value), c.code) << c.host << c.key;
        EXPECT_EQ(reader.value, c.code == 0 ? L"9.0" : L"");
    }
    // An abort event already set: the connection is made, then the read
    // stops before the key is opened.
    SYSTEM::RegistryReader reader;
    reader.Abort();
    const int connects = registry->connects.load();
    try {
        reader.ReadValue(L"pc1", HKEY_LOCAL_MACHINE, kIEKey, L"svcVersion");
        ADD_FAILURE() << "no error";
    } catch (SYSTEM::RegistryReader::ERR e) {
        EXPECT_EQ(e, SYSTEM::RegistryReader::ERR_CANCEL);
    }
    for (int i = 0; i < 500 && (registry->connects.load() == connects || registry->closes.load() < registry->Handed());
         ++i)
        Sleep(5);
    EXPECT_EQ(registry->connects.load(), connects + 1);
    EXPECT_EQ(registry->closes.load(), registry->Handed());

    // Remote calls that do not end within the wait limit: code 6.
    SYSTEM::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    registry->connectGate = gate.get();
    SYSTEM::RegistryReader slow;
    slow.waitMs = 100;
    EXPECT_EQ(SYSTEM::ReadRemoteRegistryValue(slow, L"pc1", HKEY_LOCAL_MACHINE, kIEKey, L"svcVersion"), 6);
    SetEvent(gate.get());

    const std::wstring messages[] = {L"ホスト名が不明です。",         L"レジストリ接続に失敗しました。",
                                     L"サブキーの取得に失敗しました。", L"データの取得に失敗しました。",
                                     L"キャンセルされました。",         L"不明なエラーが発生しました。"};
    for (int code = 1; code <= 6; ++code) EXPECT_EQ(SYSTEM::RemoteRegistryMessage(code), messages[code - 1]);
    EXPECT_EQ(SYSTEM::RemoteRegistryMessage(0), messages[5]);
    EXPECT_EQ(SYSTEM::RemoteRegistryMessage(7), messages[5]);
}
