// The download through WinINet against a server of the test's own on
// 127.0.0.1: only a whole 200 response within the cap is kept, a cancel and
// the time-outs end it, and no handle stays open.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "HttpTestServer.h"
#include "TestSupport.h"
#include "foundation/HttpDownload.h"
#include "foundation/UniqueHandle.h"

using namespace TESTS;

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A body of more than one read block, with every byte value.
std::string LongBody() {
    std::string body;
    for (int i = 0; i < 5000; ++i) body += static_cast<char>(i * 7 % 256);
    return body;
}

struct Case {
    const char* name;
    std::string response;
    bool ok;
    std::string saved;  // the file's bytes when ok
    int32_t length;     // the recorded content length
    DWORD status;
    bool errorText;     // whether the record says why it failed
};

}  // namespace

TEST(HttpDownload, KeepsOnlyAWholeOkResponse) {
    const std::string body = LongBody();
    const std::vector<Case> cases = {
        {"ok", HttpTestServer::Ok(body), true, body, 5000, 200, false},
        {"empty", HttpTestServer::Ok(""), true, "", 0, 200, false},
        {"no length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body, true, body, -1, 200, false},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 12\r\nConnection: close\r\n\r\nno such file", false,
         "", -1, 404, true},
        {"server error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\nConnection: close\r\n\r\noops",
         false, "", -1, 500, true},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + body.substr(0, 1500),
         false, "", 5000, 200, true},
    };
    HttpTestServer server;
    TempDir dir;
    const long before = SYSTEM::UniqueInternetHandle::OpenCount();
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/case" + std::to_string(++index);
        server.Set(path, c.response);
        SYSTEM::HttpDownloadState state;
        state.url = server.Url(path);
        state.path = dir.File(L"oui.tmp");
        DeleteFileW(state.path.c_str());
        EXPECT_EQ(SYSTEM::HttpDownload(state), c.ok);
        EXPECT_EQ(state.status, c.status);
        EXPECT_EQ(state.contentLength, c.length);
        EXPECT_EQ(!state.errorText.empty(), c.errorText) << STRING::ToUtf8(state.errorText);
        if (c.ok) {
            const std::string saved = ReadBytes(state.path);
            EXPECT_EQ(saved.size(), c.saved.size());
            EXPECT_TRUE(saved == c.saved);
            EXPECT_EQ(state.received, c.saved.size());
        } else {
            EXPECT_FALSE(Exists(state.path));
        }
        if (c.status == 404) {
            EXPECT_NE(state.errorText.find(L"404"), std::wstring::npos);
        }
        // Closed on the way out, whatever the outcome.
        EXPECT_FALSE(state.request);
        EXPECT_FALSE(state.session);
        EXPECT_EQ(SYSTEM::UniqueInternetHandle::OpenCount(), before);
    }
    // Each was one GET asking for anything.
    const auto requests = server.Requests();
    ASSERT_GE(requests.size(), cases.size());
    EXPECT_EQ(requests[0].rfind("GET /case1 HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("Accept: */*\r\n"), std::string::npos) << requests[0];
}

TEST(HttpDownload, AnErrorPageDoesNotReplaceAnOlderFile) {
    HttpTestServer server;
    TempDir dir;
    const std::wstring path = dir.Write(L"oui.tmp", "older");
    // The 404 is refused before the file is opened.
    EXPECT_FALSE(SYSTEM::HttpDownload(server.Url("/missing"), path));
    EXPECT_EQ(ReadBytes(path), "older");
}

TEST(HttpDownload, UnreachableServerOrFileFailsWithTheSystemsReason) {
    const long before = SYSTEM::UniqueInternetHandle::OpenCount();
    TempDir dir;
    {
        // A port nobody listens on.
        SYSTEM::HttpDownloadState state;
        {
            HttpTestServer closed;
            state.url = closed.Url("/oui.csv");
        }
        state.path = dir.File(L"oui.tmp");
        EXPECT_FALSE(SYSTEM::HttpDownload(state));
        const DWORD error = GetLastError();
        EXPECT_NE(error, 0u);
        EXPECT_TRUE(state.errorText.empty());
        EXPECT_FALSE(SYSTEM::HttpErrorText(error).empty());
        EXPECT_FALSE(Exists(state.path));
        EXPECT_EQ(SYSTEM::UniqueInternetHandle::OpenCount(), before);
    }
    {
        // A file that cannot be made: its folder is missing.
        HttpTestServer server;
        server.Set("/oui.csv", HttpTestServer::Ok("MA-L,ABCDEF,x,y\r\n"));
        SYSTEM::HttpDownloadState state;
        state.url = server.Url("/oui.csv");
        state.path = dir.File(L"missing\\oui.tmp");
        EXPECT_FALSE(SYSTEM::HttpDownload(state));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
        EXPECT_EQ(SYSTEM::UniqueInternetHandle::OpenCount(), before);
    }
}

TEST(HttpDownload, RefusesABodyOverItsCap) {
    // A cap of 4096 bytes: a body larger than that is refused, declared or
    // not; one of exactly that size is kept.
    struct Cap {
        const char* name;
        std::string response;
        bool ok;
    };
    const std::string body(5000, 'a');
    const std::string fits(4096, 'b');
    const std::vector<Cap> cases = {
        {"declared over", HttpTestServer::Ok(body), false},
        {"undeclared over", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body, false},
        {"declared at the cap", HttpTestServer::Ok(fits), true},
        {"undeclared at the cap", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + fits, true},
    };
    HttpTestServer server;
    TempDir dir;
    const long before = SYSTEM::UniqueInternetHandle::OpenCount();
    int index = 0;
    for (const Cap& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/cap" + std::to_string(++index);
        server.Set(path, c.response);
        SYSTEM::HttpDownloadState state;
        state.url = server.Url(path);
        state.path = dir.File(L"oui.tmp");
        state.maxBytes = 4096;
        EXPECT_EQ(SYSTEM::HttpDownload(state), c.ok);
        if (c.ok) {
            EXPECT_EQ(ReadBytes(state.path), fits);
        } else {
            EXPECT_EQ(state.errorText, L"受信データが上限(4096バイト)を超えています。ダウンロードを中止しました。");
            EXPECT_FALSE(Exists(state.path));
        }
        EXPECT_LE(state.received, 4096u);
        EXPECT_EQ(SYSTEM::UniqueInternetHandle::OpenCount(), before);
    }
}

TEST(HttpDownload, ACancelFromAnotherThreadEndsTheDownloadAtOnce) {
    // The cancel comes after two bytes of a long body that the server sends
    // a byte a second, for ten seconds at most; or before the start; or
    // while the read runs that finds the end of a body without a length
    // (that read waits until the cancel is done): a close of the request
    // during a read may end the read as if the body had ended, and the bytes
    // so far are not the file.
    enum class When { SlowBody, BeforeTheStart, LastRead };
    struct Case {
        const char* name;
        When when;
    } cases[] = {{"while a slow body comes", When::SlowBody},
                 {"before the start", When::BeforeTheStart},
                 {"during the read that ends a body without a length", When::LastRead}};
    const long before = SYSTEM::UniqueInternetHandle::OpenCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server;
        if (c.when == When::LastRead)
            server.Set("/oui.csv", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nMA-L,");
        else
            server.Trickle("/oui.csv", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n", 10);
        // The platform's read, or one that, when it finds the end, waits
        // for the cancel before it returns.
        SYSTEM::UniqueHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        SYSTEM::UniqueHandle cancelDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        SYSTEM::HttpReadSlot::Value readNext;
        if (c.when == When::LastRead)
            readNext = [&](HINTERNET request, char* buffer, DWORD size, DWORD& count) {
                const bool read = SYSTEM::PlatformHttpRead(request, buffer, size, count);
                if (read && count == 0) {
                    SetEvent(ended.get());
                    WaitForSingleObject(cancelDone.get(), 10000);
                }
                return read;
            };
        SYSTEM::ScopedSlot<SYSTEM::HttpReadSlot> seam(readNext);
        TempDir dir;
        SYSTEM::HttpCancel cancel;
        SYSTEM::HttpDownloadState state;
        state.url = server.Url("/oui.csv");
        state.path = dir.File(L"oui.tmp");
        state.cancel = &cancel;
        if (c.when == When::BeforeTheStart) cancel.Cancel();
        bool ok = true;
        DWORD error = 0;
        std::thread download([&] {
            ok = SYSTEM::HttpDownload(state);
            error = GetLastError();
        });
        ULONGLONG cancelled = GetTickCount64();
        if (c.when == When::SlowBody) {
            for (int i = 0; i < 500 && server.Requests().empty(); ++i) Sleep(10);
            Sleep(2200);
        } else if (c.when == When::LastRead) {
            EXPECT_EQ(WaitForSingleObject(ended.get(), 10000), WAIT_OBJECT_0);
        }
        if (c.when != When::BeforeTheStart) {
            cancelled = GetTickCount64();
            cancel.Cancel();
            SetEvent(cancelDone.get());
        }
        download.join();
        const ULONGLONG took = GetTickCount64() - cancelled;
        EXPECT_LT(took, 2000u);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED));
        EXPECT_TRUE(state.errorText.empty()) << STRING::ToUtf8(state.errorText);
        EXPECT_FALSE(Exists(state.path));
        EXPECT_EQ(SYSTEM::UniqueInternetHandle::OpenCount(), before);
        EXPECT_EQ(server.Requests().size(), c.when == When::BeforeTheStart ? 0u : 1u);
    }
}

TEST(HttpDownload, AServerThatStopsAnsweringEndsWithTheTimeOut) {
    // With a time-out of one second: a server that takes the request and
    // never answers, and one that stops in the middle of the body; each
    // holds the connection for ten seconds.
    struct Case {
        const char* name;
        std::string response;
    } cases[] = {
        {"no answer", ""},
        {"body stops", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\nMA-L,"},
    };
    const long before = SYSTEM::UniqueInternetHandle::OpenCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server;
        server.Hold("/oui.csv", c.response, 10000);
        TempDir dir;
        SYSTEM::HttpDownloadState state;
        state.url = server.Url("/oui.csv");
        state.path = dir.File(L"oui.tmp");
        state.timeoutMs = 1000;
        const ULONGLONG start = GetTickCount64();
        EXPECT_FALSE(SYSTEM::HttpDownload(state));
        const DWORD error = GetLastError();
        EXPECT_LT(GetTickCount64() - start, 5000u);
        // The system's reason, not a text of the download's own.
        EXPECT_NE(error, 0u);
        EXPECT_TRUE(state.errorText.empty()) << STRING::ToUtf8(state.errorText);
        EXPECT_FALSE(Exists(state.path));
        EXPECT_EQ(SYSTEM::UniqueInternetHandle::OpenCount(), before);
    }
}
