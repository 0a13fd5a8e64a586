#include "foundation/window/MessageGuard.h"

#include <cwchar>
#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <tuple>

#include "foundation/Synchronization.h"
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "foundation/window/WindowBase.h"

namespace WINDOW {

namespace {

const wchar_t* const kUnexpected = L"予期しないエラーが発生しました。";

// A box of the guard is up on this thread.
thread_local bool t_boxShown = false;

// Unexpected failures already shown: window, message and what was thrown.
using Shown = std::tuple<HWND, UINT, std::wstring>;
SlimLock g_shownLock;
std::set<Shown>& ShownFailures() {
    static std::set<Shown> shown;
    return shown;
}

std::wstring Narrow(const char* text) {
    try {
        return STRING::FromAnsi(text ? text : "");
    } catch (STRING::STRING_ERR) {
        return L"?";
    }
}

}  // namespace

std::wstring DescribeException(std::wstring& own) {
    try {
        throw;
    } catch (const std::wstring& text) {
        own = text;
        return text;
    } catch (const wchar_t* text) {
        own = text ? text : L"";
        return own;
    } catch (const std::system_error& e) {
        return L"std::system_error " + std::to_wstring(e.code().value()) + L": " + Narrow(e.what());
    } catch (const std::exception& e) {
        return L"std::exception: " + Narrow(e.what());
    } catch (...) {
        return L"不明な例外";
    }
}

LRESULT MessageFailed(const wchar_t* where, HWND hwnd, UINT message, bool dialog) noexcept {
    try {
        std::wstring own;
        const std::wstring what = DescribeException(own);
        wchar_t id[32] = {};
        swprintf(id, 32, L" [0x%04X] ", message);
        SYSTEM::Trace(where, __LINE__, L"例外発生" + std::wstring(id) + what);

        bool show = !t_boxShown;
        if (show && own.empty()) {
            std::lock_guard<SlimLock> lock(g_shownLock);
            show = ShownFailures().emplace(hwnd, message, what).second;
        }
        if (show) {
            // A window on its way out owns no box.
            const bool alive = IsWindow(hwnd) && message != WM_DESTROY && message != WM_NCDESTROY;
            WindowBase owner(alive ? hwnd : nullptr);
            t_boxShown = true;
            owner.MessageBox(own.empty() ? kUnexpected : own, alive ? nullptr : L"Corvale5", MB_ICONERROR);
            t_boxShown = false;
        }
    } catch (...) {
        t_boxShown = false;
    }
    if (message == WM_PAINT && !dialog) ValidateRect(hwnd, nullptr);
    if (dialog) return 0;
    if (message == WM_NCCREATE) return FALSE;
    if (message == WM_CREATE) return -1;
    return 0;
}

}  // namespace WINDOW
