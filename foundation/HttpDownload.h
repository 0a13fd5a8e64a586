#pragma once
// One HTTP GET through WinINet into a local file: the MAC vendor list's
// download. Only a complete "200" response is kept; anything else leaves no
// file behind.

#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <string>
#include <utility>

namespace SYSTEM {

// Owns a WinINet handle (closed with InternetCloseHandle).
class UniqueInternetHandle {
public:
    UniqueInternetHandle() = default;
    explicit UniqueInternetHandle(HINTERNET h);
    ~UniqueInternetHandle() { reset(); }
    UniqueInternetHandle(UniqueInternetHandle&& o) noexcept : _h(std::exchange(o._h, nullptr)) {}
    UniqueInternetHandle& operator=(UniqueInternetHandle&& o) noexcept {
        if (this != &o) reset(std::exchange(o._h, nullptr));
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

// One download: what the caller gives (URL, file) and what the download
// found out. The URL handle is declared after the session so that it is
// closed first.
struct HttpDownloadState {
    UniqueInternetHandle session;  // InternetOpenW
    UniqueInternetHandle request;  // InternetOpenUrlW
    std::wstring url;
    std::wstring path;
    // The response's Content-Length; -1 when it has none (or is not 200).
    int32_t contentLength = -1;
    uint32_t received = 0;
    // The response's HTTP status; 0 before one came.
    DWORD status = 0;
    // Why the download failed when the reason is not the thread's last
    // error (an HTTP status other than 200, a body cut short); else empty.
    std::wstring errorText;
};

// GETs state.url and writes the body to state.path (created anew). True when
// the status was 200 and the whole body is in the file. On failure no file is
// left at the path, and either state.errorText says why or the thread's last
// error is the reason. Both handles are closed when it returns.
bool HttpDownload(HttpDownloadState& state);
// The same with a record of its own.
bool HttpDownload(const std::wstring& url, const std::wstring& path);
// The Content-Length of the open response, or -1 (none, not a number, or a
// status other than 200); stores the status in the record.
int32_t HttpContentLength(HttpDownloadState& state);
// The text of a WinINet or system error code (without the code).
std::wstring HttpErrorText(DWORD code);

}  // namespace SYSTEM
