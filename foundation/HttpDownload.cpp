#include "foundation/HttpDownload.h"

#include <atomic>
#include <cwchar>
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

bool HttpDownload(HttpDownloadState& state) {
    state.errorText.clear();
    // Whatever happens, the URL handle goes first, then the session.
    ScopeExit close([&state] {
        state.request.reset();
        state.session.reset();
    });
    if (!state.request) {
        state.session.reset(InternetOpenW(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
        if (!state.session) return false;
        state.request.reset(InternetOpenUrlW(state.session.get(), state.url.c_str(), L"Accept: */*\r\n\r\n",
                                             static_cast<DWORD>(-1),
                                             INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD, 0));
        if (!state.request) {
            const DWORD error = GetLastError();
            close.Execute();
            SetLastError(error);
            return false;
        }
    }
    state.contentLength = HttpContentLength(state);
    state.received = 0;
    if (state.status != kStatusOk) {
        // An error page is not the file asked for.
        state.errorText = state.status ? L"HTTPステータス(" + std::to_wstring(state.status) +
                                             L"): サーバーがファイルを返しませんでした。"
                                       : std::wstring(L"HTTPステータスを読めませんでした。");
        SetLastError(ERROR_INTERNET_INVALID_OPERATION);
        return false;
    }

    UniqueHandle file(CreateFileW(state.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;

    char buffer[kBlock];
    bool ok = true;
    for (;;) {
        Sleep(0);
        DWORD read = 0;
        if (!InternetReadFile(state.request.get(), buffer, kBlock, &read)) {
            ok = false;
            break;
        }
        if (read == 0) break;
        state.received += read;
        DWORD written = 0;
        if (!WriteFile(file.get(), buffer, read, &written, nullptr) || written != read) {
            if (written != read && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
            ok = false;
            break;
        }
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
