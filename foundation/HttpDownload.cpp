#include "foundation/HttpDownload.h"

#include <atomic>
#include <cwchar>
#include <mutex>
#include <string>

#include "foundation/CommandRunner.h"
#include "foundation/ScopeExit.h"
#include "foundation/UniqueHandle.h"

namespace SYSTEM {

namespace {

std::atomic<long> g_openInternetHandles{0};

constexpr DWORD kBlock = 1024;
constexpr DWORD kStatusOk = 200;

// Deletes the file and keeps the thread's last error as it was.
void DeleteKeepingError(const std::wstring& path) {
    const DWORD error = GetLastError();
    DeleteFileW(path.c_str());
    SetLastError(error);
}

}  // namespace

UniqueInternetHandle::UniqueInternetHandle(HINTERNET h) : _h(h) {
    if (_h) ++g_openInternetHandles;
}

void UniqueInternetHandle::reset(HINTERNET h) {
    if (_h) {
        InternetCloseHandle(_h);
        --g_openInternetHandles;
    }
    _h = h;
    if (_h) ++g_openInternetHandles;
}

long UniqueInternetHandle::OpenCount() { return g_openInternetHandles.load(); }

int32_t HttpContentLength(HttpDownloadState& state) {
    state.status = 0;
    if (!state.request) return -1;
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoW(state.request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr))
        return -1;
    state.status = status;
    if (status != kStatusOk) return -1;
    wchar_t text[32] = {};
    size = sizeof(text);
    if (!HttpQueryInfoW(state.request.get(), HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return -1;
    // Plain decimal digits that fit; anything else counts as no length.
    const std::wstring digits(text);
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of(L"0123456789") != std::wstring::npos)
        return -1;
    const long long length = std::stoll(digits);
    if (length > 0x7fffffffLL) return -1;
    return static_cast<int32_t>(length);
}

// The download's side of its cancel. The request handle is set, read and
// closed under the cancel's lock, so a cancel and the download never both
// close it; without a cancel the lock is the download's own.
class HttpCancel::Access {
public:
    explicit Access(HttpDownloadState& state) : _state(state), _cancel(state.cancel) {
        if (!_cancel) return;
        std::lock_guard<SlimLock> lock(_cancel->_lock);
        _cancel->_download = &state;
    }
    ~Access() {
        CloseRequest();
        if (!_cancel) return;
        std::lock_guard<SlimLock> lock(_cancel->_lock);
        _cancel->_download = nullptr;
    }
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;

    bool Cancelled() const { return _cancel && _cancel->IsCancelled(); }
    // Null once a cancel has closed it.
    HINTERNET Request() {
        std::lock_guard<SlimLock> lock(_lock());
        return _state.request.get();
    }
    // False when it cannot be used: null, or cancelled (it is then closed).
    bool SetRequest(HINTERNET request) {
        UniqueInternetHandle handle(request);
        std::lock_guard<SlimLock> lock(_lock());
        if (!handle || Cancelled()) return false;
        _state.request = std::move(handle);
        return true;
    }
    void CloseRequest() {
        std::lock_guard<SlimLock> lock(_lock());
        _state.request.reset();
    }
    // The status and Content-Length of the response (HttpContentLength),
    // read while no cancel can close the request.
    int32_t ContentLength() {
        std::lock_guard<SlimLock> lock(_lock());
        return HttpContentLength(_state);
    }

private:
    SlimLock& _lock() { return _cancel ? _cancel->_lock : _own; }

    HttpDownloadState& _state;
    HttpCancel* const _cancel;
    SlimLock _own;
};

void HttpCancel::Cancel() {
    std::lock_guard<SlimLock> lock(_lock);
    _cancelled = true;
    // A connect or a read that waits on the request ends with its close.
    if (_download) _download->request.reset();
}

namespace {

// "64MB", or the bytes when the cap is not a whole number of megabytes.
std::wstring SizeText(uint32_t bytes) {
    constexpr uint32_t kMegabyte = 1024 * 1024;
    if (bytes % kMegabyte == 0) return std::to_wstring(bytes / kMegabyte) + L"MB";
    return std::to_wstring(bytes) + L"バイト";
}

std::wstring OverCapText(uint32_t maxBytes) {
    return L"受信データが上限(" + SizeText(maxBytes) + L")を超えています。ダウンロードを中止しました。";
}

bool SetTimeouts(HINTERNET handle, DWORD timeoutMs) {
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                         INTERNET_OPTION_RECEIVE_TIMEOUT}) {
        if (!InternetSetOptionW(handle, option, &timeoutMs, sizeof(timeoutMs))) return false;
    }
    return true;
}

// Opens the session, the connection and the request of state.url and sends
// the request; false with the thread's last error set.
bool OpenRequest(HttpDownloadState& state, HttpCancel::Access& access) {
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof(parts);
    // Non-zero lengths without buffers: the parts point into the URL.
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
    if (!InternetCrackUrlW(state.url.c_str(), 0, 0, &parts)) return false;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
        SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return false;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring object = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                          std::wstring(parts.lpszExtraInfo ? parts.lpszExtraInfo : L"", parts.dwExtraInfoLength);
    if (object.empty()) object = L"/";

    state.session.reset(InternetOpenW(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!state.session) return false;
    // The session passes the time-outs on to its requests (Windows).
    if (!SetTimeouts(state.session.get(), state.timeoutMs)) return false;
    state.connection.reset(InternetConnectW(state.session.get(), host.c_str(), parts.nPort, nullptr, nullptr,
                                            INTERNET_SERVICE_HTTP, 0, 0));
    if (!state.connection) return false;
    DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD;
    if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
    if (!access.SetRequest(HttpOpenRequestW(state.connection.get(), L"GET", object.c_str(), nullptr, nullptr,
                                            nullptr, flags, 0)))
        return false;
    HINTERNET request = access.Request();
    // The request's own time-outs are the ones Wine's WinINet keeps to.
    if (!request || !SetTimeouts(request, state.timeoutMs)) return false;
    return HttpSendRequestW(request, L"Accept: */*\r\n\r\n", static_cast<DWORD>(-1), nullptr, 0) != FALSE;
}

}  // namespace

bool PlatformHttpRead(HINTERNET request, char* buffer, DWORD size, DWORD& read) {
    // Waits for the next data that comes, however little: a read of a whole
    // block would wait for the block, and a server that sends a byte at a
    // time would keep a cancel waiting with it.
    DWORD available = 0;
    read = 0;
    return InternetQueryDataAvailable(request, &available, 0, 0) &&
           InternetReadFile(request, buffer, available && available < size ? available : size, &read);
}

bool HttpDownload(HttpDownloadState& state) {
    state.errorText.clear();
    HttpCancel::Access access(state);
    // Whatever happens, the request goes first, then its parents; the
    // thread's last error stays the reason of a failure.
    ScopeExit close([&state, &access] {
        const DWORD error = GetLastError();
        access.CloseRequest();
        state.connection.reset();
        state.session.reset();
        SetLastError(error);
    });
    // A failure after a cancel is the cancel.
    const auto failed = [&access] {
        if (access.Cancelled()) SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
        return false;
    };
    if (!access.Request() && !OpenRequest(state, access)) return failed();
    if (access.Cancelled()) return failed();
    state.contentLength = access.ContentLength();
    state.received = 0;
    if (state.status != kStatusOk) {
        if (access.Cancelled()) return failed();
        // An error page is not the file asked for.
        state.errorText = state.status ? L"HTTPステータス(" + std::to_wstring(state.status) +
                                             L"): サーバーがファイルを返しませんでした。"
                                       : std::wstring(L"HTTPステータスを読めませんでした。");
        SetLastError(ERROR_INTERNET_INVALID_OPERATION);
        return false;
    }
    if (state.contentLength >= 0 && static_cast<uint32_t>(state.contentLength) > state.maxBytes) {
        // Refused before anything is written.
        state.errorText = OverCapText(state.maxBytes);
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }

    UniqueHandle file(CreateFileW(state.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;

    const auto readNext = HttpReadSlot::Current();
    char buffer[kBlock];
    bool ok = true;
    for (;;) {
        Sleep(0);
        HINTERNET request = access.Request();
        if (!request || access.Cancelled()) {
            SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
            ok = false;
            break;
        }
        DWORD read = 0;
        if (!readNext(request, buffer, kBlock, read)) {
            ok = false;
            break;
        }
        if (read == 0) break;
        if (read > state.maxBytes - state.received) {
            state.errorText = OverCapText(state.maxBytes);
            SetLastError(ERROR_FILE_TOO_LARGE);
            ok = false;
            break;
        }
        state.received += read;
        DWORD written = 0;
        if (!WriteFile(file.get(), buffer, read, &written, nullptr) || written != read) {
            if (written != read && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
            ok = false;
            break;
        }
    }
    // A cancel fails the download whatever the loop ended with: a close of
    // the request during a read may end that read as if the body had ended,
    // and a body without a length would then count as whole.
    if (access.Cancelled()) {
        ok = false;
        state.errorText.clear();
        SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
    }
    if (!CloseHandle(file.release())) ok = false;
    if (ok && state.contentLength >= 0 && state.received != static_cast<uint32_t>(state.contentLength)) {
        // The connection ended before the body did.
        state.errorText = L"受信データが不足しています(" + std::to_wstring(state.received) + L"/" +
                          std::to_wstring(state.contentLength) + L"バイト)。接続が途中で切れました。";
        SetLastError(ERROR_INTERNET_CONNECTION_RESET);
        ok = false;
    }
    if (!ok) DeleteKeepingError(state.path);
    return ok;
}

bool HttpDownload(const std::wstring& url, const std::wstring& path) {
    HttpDownloadState state;
    state.url = url;
    state.path = path;
    return HttpDownload(state);
}

std::wstring HttpErrorText(DWORD code) {
    if (code >= INTERNET_ERROR_BASE && code <= INTERNET_ERROR_LAST) {
        HMODULE wininet = GetModuleHandleW(L"wininet.dll");
        wchar_t* text = nullptr;
        if (wininet)
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           wininet, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
        std::wstring message = text ? text : L"";
        if (text) LocalFree(text);
        while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
            message.pop_back();
        if (!message.empty()) return message;
    }
    return SystemErrorText(code);
}

}  // namespace SYSTEM
