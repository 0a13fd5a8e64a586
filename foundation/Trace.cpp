#include "Trace.h"

#include <windows.h>
#include <atomic>
#include <cstdio>

#include "foundation/Synchronization.h"
#include "ProgramState.h"
#include "StringUtil.h"
#include "TimeText.h"
#include "UniqueHandle.h"

namespace SYSTEM {

namespace {

constexpr size_t kLineChars = 1024;

struct TraceState {
    CriticalSection lock;
    // Read without the lock: every thread asks on every trace call, and
    // with tracing off that must not make them queue for the lock.
    std::atomic<bool> enabled{false};
    std::wstring path;
};

TraceState& State() {
    static TraceState state;
    return state;
}

}  // namespace

bool IsTraceEnabled() { return State().enabled.load(); }

void SetTraceEnabled(bool on) {
    CSLock lock(State().lock);
    State().enabled = on;
}

std::wstring GetTracePath() {
    CSLock lock(State().lock);
    return State().path;
}

void SetTracePath(const std::wstring& path) {
    CSLock lock(State().lock);
    State().path = path.substr(0, kLineChars - 1);
}

void ApplyDefaultTracePath() {
    CSLock lock(State().lock);
    if (State().path.empty()) State().path = ProgramFile(L"corvale_debug.log").substr(0, kLineChars - 1);
}

void Trace(const wchar_t* name, int line, const wchar_t* text) {
    if (!IsTraceEnabled()) return;
    wchar_t buf[kLineChars] = {};
    _snwprintf_s(buf, kLineChars, _TRUNCATE, L"[LNO=%d][TID=%lu][%ls] %ls", line, GetCurrentThreadId(),
                 name ? name : L"", text ? text : L"");
    WriteDebugLog(buf);
}

void WriteDebugLog(const wchar_t* text) {
    auto& st = State();
    CSLock lock(st.lock);
    if (!st.enabled) return;
    if (st.path.empty()) st.path = ProgramFile(L"corvale_debug.log").substr(0, kLineChars - 1);

    std::wstring stamp = GetLocalTimeText(L"%d/%02d/%02d %02d:%02d:%02d:%03d");
    // Readers (a log viewer following the file) may keep it open; other
    // writers may not.
    UniqueHandle file(CreateFileW(st.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    SetFilePointer(file.get(), 0, nullptr, FILE_END);

    wchar_t line[kLineChars] = {};
    _snwprintf_s(line, kLineChars, _TRUNCATE, L"%ls  %ls", stamp.c_str(), text ? text : L"");
    std::string narrow;
    try {
        narrow = STRING::WideToMultiByte(line, CP_ACP);
    } catch (STRING::STRING_ERR) {
        return;
    }
    narrow += "\r\n";
    DWORD written = 0;
    WriteFile(file.get(), narrow.data(), static_cast<DWORD>(narrow.size()), &written, nullptr);
}

}  // namespace SYSTEM
