// The MAC vendor list update's job against a server of the test's own on
// 127.0.0.1: the list it writes, and how each ending leaves the files and
// what the user is told.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HttpTestServer.h"
#include "TestSupport.h"
#include "app/MacListWorker.h"
#include "foundation/MacVendorInfo.h"
#include "foundation/UniqueHandle.h"

using namespace TESTS;
using WORKER::MacListWorker;

namespace {

const std::string kHeader = "Registry,Assignment,Organization Name,Organization Address\r\n";

// Rows of every kind the filter meets.
const std::string kCsv = kHeader +
                         "MA-L,FCFBFB,Cisco Systems Inc,170 West Tasman Dr San Jose CA US 95134\r\n"
                         "MA-L,ABCDE,Five Characters Co,Somewhere\r\n"
                         "MA-L,ABCDEF1,Seven Characters Co,Somewhere\r\n"
                         "MA-L,001122,Four Fields Co,Street, City\r\n"
                         "MA-L,08002B,Old Name,Street\r\n"
                         "MA-L,00A0C9,Intel Corporation,\"2111 NE 25th Ave, Hillsboro OR US 97124\"\r\n"
                         "MA-L,00E04C,\"Realtek Semiconductor Corp., Ltd.\",Hsinchu\r\n"
                         "MA-L,0019C5,\xE3\x82\xBD\xE3\x83\x8B\xE3\x83\xBC\xE6\xA0\xAA\xE5\xBC\x8F\xE4\xBC\x9A\xE7\xA4\xBE,Tokyo\r\n"
                         "MA-L,08002B,New Name,Street\r\n";

// The same names in the ANSI code page (932): the first one's second byte
// is a backslash.
const std::string kList =
    "[MAC Address]\r\n"
    "00-19-C5=\x83\x5C\x83\x6A\x81\x5B\x8A\x94\x8E\xAE\x89\xEF\x8E\xD0\r\n"
    "00-A0-C9=Intel Corporation\r\n"
    "00-E0-4C=Realtek Semiconductor Corp., Ltd.\r\n"
    "08-00-2B=New Name\r\n"
    "FC-FB-FB=Cisco Systems Inc\r\n";

const std::string kOldList = "[MAC Address]\r\n11-22-33=Old Vendor\r\n";

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Makes `path` a symbolic link to /dev/full of the Unix system Wine runs on
// (with ln, started as Wine starts Unix programs); false elsewhere.
bool LinkToFullDevice(const std::wstring& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    FARPROC proc = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (!proc) return false;
    char* unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(proc))(path.c_str());
    if (!unixName) return false;
    std::wstring command = L"Z:\\bin\\ln -s /dev/full \"" + STRING::FromUtf8(unixName) + L"\"";
    HeapFree(GetProcessHeap(), 0, unixName);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // A Unix process cannot be waited for: wait for the link to be listed.
    const auto listed = [&path] {
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW(path.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return false;
        FindClose(find);
        return true;
    };
    for (int i = 0; i < 500 && !listed(); ++i) Sleep(10);
    return listed();
}

// Records what the job shows, and can act on a message.
class RecordingDisplay : public MacListWorker::Display {
public:
    void Show(const std::wstring& message, int step) override {
        shown.push_back(message + L" " + std::to_wstring(step) + L"/3");
        if (onMessage) onMessage(message);
    }
    void StepBar() override { ++steps; }
    std::vector<std::wstring> shown;
    int steps = 0;
    std::function<void(const std::wstring&)> onMessage;
};

struct JobRun {
    int result;
    std::wstring error;
    std::vector<std::wstring> shown;
    int steps;
};

// Runs the job once on this thread; `cancelAt` requests the cancel when
// that message is shown.
JobRun RunJob(const std::wstring& url, const TempDir& dir, const std::wstring& cancelAt = L"") {
    auto display = std::make_shared<RecordingDisplay>();
    MacListWorker::Options options;
    options.url = url;
    options.folder = dir.Path();
    options.pauseMs = 0;
    MacListWorker worker(display, options);
    if (!cancelAt.empty())
        display->onMessage = [&worker, cancelAt](const std::wstring& message) {
            if (message == cancelAt) worker.RequestCancel();
        };
    worker.exec();
    EXPECT_TRUE(worker.IsDone());
    return {worker.ResultCode(), worker.ErrorText(), display->shown, display->steps};
}

}  // namespace

TEST(MacListWorker, WritesTheSortedListInTheAnsiCodePage) {
    HttpTestServer server;
    server.Set("/oui.csv", HttpTestServer::Ok(kCsv));
    TempDir dir;
    dir.Write(L"maclist.ini", kOldList);
    const JobRun run = RunJob(server.Url("/oui.csv"), dir);
    EXPECT_EQ(run.result, MacListWorker::DONE);
    EXPECT_EQ(ReadBytes(dir.File(L"maclist.ini")), kList);
    EXPECT_FALSE(Exists(dir.File(L"oui.tmp")));
    EXPECT_FALSE(Exists(dir.File(L"maclist.ini.tmp")));
    // The steps as the user sees them, and the bar at its end.
    EXPECT_EQ(run.shown, (std::vector<std::wstring>{
                             L"MACリストを更新します。 1/3", L"MACリストのダウンロードします。 2/3",
                             L"MACリストをダウンロードしています... 2/3", L"MACリストを更新します。 3/3",
                             L"MACリストを更新しています... 3/3", L"MACリストの更新が完了しました。 3/3"}));
    EXPECT_EQ(run.steps, 3);
    EXPECT_EQ(MacListResultMessage(run.result, run.error).text, L"MACリストを更新しました。");
    EXPECT_EQ(MacListResultMessage(run.result, run.error).icon, static_cast<UINT>(MB_ICONINFORMATION));

    // The program's lookup reads the new list.
    const std::wstring list = dir.File(L"maclist.ini");
    EXPECT_EQ(SYSTEM::MacVendorInfo(L"00-19-C5-12-34-56", list).Vendor(), L"ソニー株式会社");
    EXPECT_EQ(SYSTEM::MacVendorInfo(L"08-00-2B-00-00-01", list).Vendor(), L"New Name");
    EXPECT_EQ(SYSTEM::MacVendorInfo(L"11-22-33-44-55-66", list).Vendor(), L"");
}

TEST(MacListWorker, AHeaderOnlyListGivesTheSectionAndAnEmptyLine) {
    HttpTestServer server;
    server.Set("/oui.csv", HttpTestServer::Ok(kHeader));
    TempDir dir;
    EXPECT_EQ(RunJob(server.Url("/oui.csv"), dir).result, MacListWorker::DONE);
    EXPECT_EQ(ReadBytes(dir.File(L"maclist.ini")), "[MAC Address]\r\n\r\n");
}

TEST(MacListWorker, EveryFailureAndCancelKeepsTheOldList) {
    struct Case {
        const char* name;
        std::string response;  // to GET /oui.csv; empty: the server is gone
        std::wstring cancelAt;
        // Done to the folder before the run; returns what to undo after.
        std::function<std::function<void()>(const TempDir&)> prepare;
        int result;
        std::wstring box;  // the box's text; for a download failure its first line
    };
    const std::wstring downloadFailed = L"ファイルのダウンロードに失敗しました。\r\n";
    const std::vector<Case> cases = {
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found", L"", nullptr,
         MacListWorker::DOWNLOADING, downloadFailed},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\nConnection: close\r\n\r\n" + kCsv, L"", nullptr,
         MacListWorker::DOWNLOADING, downloadFailed},
        {"no server", "", L"", nullptr, MacListWorker::DOWNLOADING, downloadFailed},
        {"over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\nConnection: close\r\n\r\n" + kCsv, L"",
         nullptr, MacListWorker::DOWNLOADING, downloadFailed},
        {"cancel before the download", HttpTestServer::Ok(kCsv), L"MACリストをダウンロードしています...", nullptr,
         MacListWorker::CANCELLED, L"MACリストの更新をキャンセルしました。"},
        {"cancel while building", HttpTestServer::Ok(kCsv), L"MACリストを更新しています...", nullptr,
         MacListWorker::CANCELLED, L"MACリストの更新をキャンセルしました。"},
        {"new list cannot be written", HttpTestServer::Ok(kCsv), L"",
         [](const TempDir& dir) -> std::function<void()> {
             const std::wstring blocker = dir.File(L"maclist.ini.tmp");
             CreateDirectoryW(blocker.c_str(), nullptr);
             return [blocker] { RemoveDirectoryW(blocker.c_str()); };
         },
         MacListWorker::WRITING, L"MACリストの作成に失敗しました。"},
        {"disk full while writing the new list", HttpTestServer::Ok(kCsv), L"",
         [](const TempDir& dir) -> std::function<void()> {
             // The new list's name leads to a device that is always full:
             // it opens, and its writes fail once the stream flushes.
             EXPECT_TRUE(LinkToFullDevice(dir.File(L"maclist.ini.tmp")));
             return nullptr;
         },
         MacListWorker::WRITING, L"MACリストの作成に失敗しました。"},
        {"old list held open", HttpTestServer::Ok(kCsv), L"",
         [](const TempDir& dir) -> std::function<void()> {
             // Open without delete sharing: the list cannot be replaced.
             auto held = std::make_shared<SYSTEM::UniqueHandle>(
                 CreateFileW(dir.File(L"maclist.ini").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
             EXPECT_TRUE(*held);
             return [held] { held->reset(); };
         },
         MacListWorker::REPLACING, L"MACリストの作成に失敗しました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write(L"maclist.ini", kOldList);
        std::wstring url;
        if (c.response.empty()) {
            HttpTestServer gone;
            url = gone.Url("/oui.csv");
        }
        HttpTestServer server;
        if (!c.response.empty()) {
            server.Set("/oui.csv", c.response);
            url = server.Url("/oui.csv");
        }
        std::function<void()> undo = c.prepare ? c.prepare(dir) : nullptr;
        const JobRun run = RunJob(url, dir, c.cancelAt);
        if (undo) undo();
        EXPECT_EQ(run.result, c.result);
        const MacListOutcome outcome = MacListResultMessage(run.result, run.error);
        if (c.result == MacListWorker::DOWNLOADING) {
            EXPECT_EQ(outcome.text, c.box + run.error);
            EXPECT_FALSE(run.error.empty());
            EXPECT_EQ(outcome.icon, static_cast<UINT>(MB_ICONERROR));
        } else {
            EXPECT_EQ(outcome.text, c.box);
            EXPECT_TRUE(run.error.empty());
        }
        EXPECT_EQ(ReadBytes(dir.File(L"maclist.ini")), kOldList);
        EXPECT_FALSE(Exists(dir.File(L"oui.tmp")));
        EXPECT_FALSE(Exists(dir.File(L"maclist.ini.tmp")));
    }
}

TEST(MacListWorker, DownloadErrorsNameTheirCause) {
    TempDir dir;
    HttpTestServer server;
    server.Set("/gone", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(RunJob(server.Url("/gone"), dir).error, L"HTTPステータス(404): サーバーがファイルを返しませんでした。");
    std::wstring closed;
    {
        HttpTestServer gone;
        closed = gone.Url("/oui.csv");
    }
    // A system error: its code and the system's text.
    EXPECT_EQ(RunJob(closed, dir).error.rfind(L"エラーコード(", 0), 0u);
    // A list of more than 64 MB is refused as soon as its length is known.
    server.Set("/huge", "HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\nConnection: close\r\n\r\n" + kCsv);
    EXPECT_EQ(RunJob(server.Url("/huge"), dir).error,
              L"受信データが上限(64MB)を超えています。ダウンロードを中止しました。");
    // The result boxes without a download error text.
    EXPECT_EQ(MacListResultMessage(MacListWorker::NOT_STARTED, L"").text, L"ファイルのダウンロードに失敗しました。");
    for (int code : {MacListWorker::BUILDING, MacListWorker::WRITING, MacListWorker::REPLACING}) {
        EXPECT_EQ(MacListResultMessage(code, L"").text, L"MACリストの作成に失敗しました。");
        EXPECT_EQ(MacListResultMessage(code, L"").icon, static_cast<UINT>(MB_ICONERROR));
    }
}

TEST(MacListWorker, ACancelDuringTheDownloadTakesEffectWhenItHasEnded) {
    HttpTestServer server;
    // The answer comes late: the cancel arrives while the job waits for it.
    server.Set("/oui.csv", HttpTestServer::Ok(kCsv), 800);
    TempDir dir;
    dir.Write(L"maclist.ini", kOldList);
    auto display = std::make_shared<RecordingDisplay>();
    MacListWorker::Options options;
    options.url = server.Url("/oui.csv");
    options.folder = dir.Path();
    options.pauseMs = 0;
    MacListWorker worker(display, options);
    std::thread job([&worker] { worker.exec(); });
    // Until the request has reached the server.
    for (int i = 0; i < 500 && server.Requests().empty(); ++i) Sleep(10);
    worker.RequestCancel();
    job.join();
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(worker.ResultCode(), MacListWorker::CANCELLED);
    EXPECT_EQ(ReadBytes(dir.File(L"maclist.ini")), kOldList);
    EXPECT_FALSE(Exists(dir.File(L"oui.tmp")));
    EXPECT_FALSE(Exists(dir.File(L"maclist.ini.tmp")));
    // Nothing was shown after the cancel.
    EXPECT_EQ(display->shown.back(), L"MACリストをダウンロードしています... 2/3");
}

TEST(MacListWorker, ACancelEndsADownloadThatTrickles) {
    HttpTestServer server;
    // A byte a second of a long list, for ten seconds at most.
    server.Trickle("/oui.csv", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + kHeader, 10);
    TempDir dir;
    dir.Write(L"maclist.ini", kOldList);
    auto display = std::make_shared<RecordingDisplay>();
    MacListWorker::Options options;
    options.url = server.Url("/oui.csv");
    options.folder = dir.Path();
    options.pauseMs = 0;
    MacListWorker worker(display, options);
    std::thread job([&worker] { worker.exec(); });
    for (int i = 0; i < 500 && server.Requests().empty(); ++i) Sleep(10);
    // Two bytes of the body have come.
    Sleep(2200);
    EXPECT_FALSE(worker.IsDone());
    const ULONGLONG cancelled = GetTickCount64();
    worker.RequestCancel();
    job.join();
    EXPECT_LT(GetTickCount64() - cancelled, 2000u);
    EXPECT_EQ(worker.ResultCode(), MacListWorker::CANCELLED);
    EXPECT_TRUE(worker.ErrorText().empty());
    EXPECT_EQ(ReadBytes(dir.File(L"maclist.ini")), kOldList);
    EXPECT_FALSE(Exists(dir.File(L"oui.tmp")));
    EXPECT_FALSE(Exists(dir.File(L"maclist.ini.tmp")));
}
