#include "foundation/window/WindowBase.h"

#include "foundation/CriticalSection.h"
#include "foundation/ProgramState.h"
#include "foundation/Trace.h"

namespace SYSTEM {

namespace {
CriticalSection g_settingsLock;
std::wstring g_settingsPath;
std::function<void()> g_missingSettingsFile;

// Called outside the lock: the handler reads and writes the file.
void OnMissingSettingsFile() {
    std::function<void()> handler;
    {
        CSLock lock(g_settingsLock);
        handler = g_missingSettingsFile;
    }
    if (handler) handler();
}
}  // namespace

void SetMissingSettingsFileHandler(std::function<void()> handler) {
    CSLock lock(g_settingsLock);
    g_missingSettingsFile = std::move(handler);
}

void SetSettingsFilePath(const std::wstring& path) {
    CSLock lock(g_settingsLock);
    g_settingsPath = path;
}

std::wstring GetSettingsFilePath() {
    CSLock lock(g_settingsLock);
    return g_settingsPath.empty() ? ProgramFile(L"corvale5.ini") : g_settingsPath;
}

}  // namespace SYSTEM

int WindowBase::MessageBox(const std::wstring& text, const wchar_t* caption, UINT type) {
    if (!SYSTEM::IsUnattended()) return SYSTEM::WindowUtil::MessageBox(text, caption, type);
    SYSTEM::ApplyDefaultTracePath();
    SYSTEM::WriteDebugLog(text.c_str());
    return IDOK;
}

bool WindowBase::CheckIniReadOnly() {
    const std::wstring path = SYSTEM::GetSettingsFilePath();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Deleted while the program runs: the settings subsystem makes it
        // again, so that the save can go on.
        CV_TRACE(L"WindowBase::CheckIniReadOnly", L"設定ファイルが存在しません。 " + path);
        SYSTEM::OnMissingSettingsFile();
        return true;
    }
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) return true;
    MessageBox(L"設定ファイルが読み取り専用です。\nCorvale5を終了します。", L"Corvale5", MB_ICONERROR);
    PostQuitMessage(0);
    return false;
}
