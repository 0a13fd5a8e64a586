#pragma once
// One HTTP GET through WinINet into a local file: the MAC vendor list's
// download. Only a complete "200" response is kept; anything else leaves no
// file behind. The body is capped, the connect and every wait for data have
// a time-out, and another thread can cancel the download.

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "foundation/ServiceSlot.h"
#include "foundation/Synchronization.h"

namespace SYSTEM {

// Owns a WinINet handle (closed with InternetCloseHandle).
class UniqueInternetHandle {
public:
    UniqueInternetHandle() = default;
    explicit UniqueInternetHandle(HINTERNET h);
    ~UniqueInternetHandle() { reset(); }
    UniqueInternetHandle(UniqueInternetHandle&& o) noexcept : _h(std::exchange(o._h, nullptr)) {}
    UniqueInternetHandle& operator=(UniqueInternetHandle&& o) noexcept {
        // The handle moves over: it is counted once, as its owner changes.
        if (this != &o) {
            reset();
            _h = std::exchange(o._h, nullptr);
        }
        return *this;
    }
    UniqueInternetHandle(const UniqueInternetHandle&) = delete;
    UniqueInternetHandle& operator=(const UniqueInternetHandle&) = delete;

    HINTERNET get() const { return _h; }
    explicit operator bool() const { return _h != nullptr; }
    void reset(HINTERNET h = nullptr);

    // How many handles the owners of this process hold open now.
    static long OpenCount();

private:
    HINTERNET _h = nullptr;
};

// The most a download keeps (64 MB): a larger body is refused.
constexpr uint32_t kHttpMaxBytes = 64u * 1024 * 1024;
// The time-out (ms) of the connect, of sending the request and of each wait
// for data.
constexpr DWORD kHttpTimeoutMs = 30000;

struct HttpDownloadState;

// One read of the body's next bytes, at most `size`, into `buffer`: it waits
// for the next data that comes, however little, and sets `read` (0 at the
// end of the body). False with the thread's last error set. The platform's
// is InternetQueryDataAvailable and then InternetReadFile.
bool PlatformHttpRead(HINTERNET request, char* buffer, DWORD size, DWORD& read);
struct HttpReadSeam;
using HttpReadSlot =
    Slot<FunctionSeam<HttpReadSeam, bool(HINTERNET request, char* buffer, DWORD size, DWORD& read), &PlatformHttpRead>>;

// The user's cancel of a download that runs on another thread. The download
// stops at its next step and fails with ERROR_INTERNET_OPERATION_CANCELLED;
// its request handle is closed at once, which ends a connect or a wait for
// data where WinINet lets a close end it (else the wait ends with the next
// data that comes, or with the time-out). Once cancelled it stays so.
class HttpCancel {
public:
    HttpCancel() = default;
    HttpCancel(const HttpCancel&) = delete;
    HttpCancel& operator=(const HttpCancel&) = delete;

    // Any thread.
    void Cancel();
    bool IsCancelled() const { return _cancelled.load(); }

    // The download's side: its request handle is set, read and closed under
    // the cancel's lock (HttpDownload.cpp).
    class Access;

private:
    SlimLock _lock;
    std::atomic<bool> _cancelled{false};
    HttpDownloadState* _download = nullptr;  // the download under way
};

// One download: what the caller gives (URL, file, limits, cancel) and what
// the download found out. Each handle is declared after its parent, so that
// the request is closed first.
struct HttpDownloadState {
    UniqueInternetHandle session;     // InternetOpenW
    UniqueInternetHandle connection;  // InternetConnectW
    UniqueInternetHandle request;     // HttpOpenRequestW
    std::wstring url;
    std::wstring path;
    // The most the body may hold; a larger one is refused.
    uint32_t maxBytes = kHttpMaxBytes;
    // The connect, send and receive time-outs (ms).
    DWORD timeoutMs = kHttpTimeoutMs;
    // The cancel that may end the download from another thread; none when
    // null. It must outlive the download.
    HttpCancel* cancel = nullptr;
    // The response's Content-Length; -1 when it has none (or is not 200).
    int32_t contentLength = -1;
    uint32_t received = 0;
    // The response's HTTP status; 0 before one came.
    DWORD status = 0;
    // Why the download failed when the reason is not the thread's last
    // error (an HTTP status other than 200, a body cut short or over the
    // cap); else empty.
    std::wstring errorText;
};

// GETs state.url (http or https) and writes the body to state.path
// (created anew). True when the status was 200 and the whole body is in the
// file. On failure no file is left at the path, and either state.errorText
// says why or the thread's last error is the reason
// (ERROR_INTERNET_OPERATION_CANCELLED after a cancel). The handles are
// closed when it returns.
bool HttpDownload(HttpDownloadState& state);
// The same with a record of its own.
bool HttpDownload(const std::wstring& url, const std::wstring& path);
// The Content-Length of the open response, or -1 (none, not a number, or a
// status other than 200); stores the status in the record.
int32_t HttpContentLength(HttpDownloadState& state);
// The text of a WinINet or system error code (without the code).
std::wstring HttpErrorText(DWORD code);

}  // namespace SYSTEM
