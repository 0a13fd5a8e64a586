#include "foundation/window/WindowBase.h"

#include "foundation/CriticalSection.h"
#include "foundation/ProgramState.h"
#include "foundation/Trace.h"

namespace SYSTEM {

namespace {
CriticalSection g_settingsLock;
std::wstring g_settingsPath;
}  // namespace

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
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return true;
    MessageBox(L"設定ファイルが読み取り専用です。\nCorvale5を終了します。", nullptr, MB_ICONERROR);
    PostQuitMessage(0);
    return false;
}
