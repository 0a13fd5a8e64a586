#include "ShellUtil.h"

#include <shlobj.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>

#include "CommandRunner.h"
#include "ProgramState.h"
#include "ScopeExit.h"

namespace SYSTEM {

namespace {

std::wstring QueryAssociation(const std::wstring& key) {
    wchar_t buf[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (FAILED(AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, key.c_str(), nullptr, buf, &size)))
        return std::wstring();
    return buf;
}

}  // namespace

AssocProgramCache::AssocProgramCache() : _query(QueryAssociation) {}

std::wstring AssocProgramCache::Get(const std::wstring& key) {
    std::wstring* slot = key == L"http" ? &_http : key == L".txt" ? &_txt : nullptr;
    if (slot) {
        CSLock lock(_lock);
        if (!slot->empty()) return *slot;
    }
    std::wstring program = _query ? _query(key) : std::wstring();
    if (slot && !program.empty()) {
        CSLock lock(_lock);
        *slot = program;
    }
    return program;
}

std::wstring GetAssocProgram(const std::wstring& key) {
    static AssocProgramCache cache;
    return cache.Get(key);
}

void GetAssocProgram(wchar_t* buffer, size_t size, const std::wstring& key) {
    if (!buffer || size == 0) return;
    const std::wstring program = GetAssocProgram(key);
    const size_t n = std::min(program.size(), size - 1);
    program.copy(buffer, n);
    buffer[n] = L'\0';
}

void DeleteFileIfExists(const std::wstring& path) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    FindClose(find);
    DeleteFileW(path.c_str());
}

namespace {

bool FileExists(const std::wstring& path) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

}  // namespace

bool ShortcutRequest::CreateShortcut(const std::wstring& shortcut, const std::wstring& target,
                                     const std::wstring& args) {
    scriptPath = ProgramFile(L"tmp_create_shortcut.vbs");
    shortcutPath = shortcut;
    if (shortcutPath.find(L".lnk") == std::wstring::npos) shortcutPath += L".lnk";
    targetPath = target;
    arguments = args;
    workingFolder = ProgramFolder();
    // A link holds at most MAX_PATH characters of path and 1024 of arguments;
    // what does not fit is refused rather than cut.
    if (shortcutPath.size() >= MAX_PATH || targetPath.empty() || targetPath.size() >= MAX_PATH ||
        arguments.size() >= 1024 || workingFolder.size() >= MAX_PATH)
        return false;

    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ScopeExit uninit([init] {
        if (SUCCEEDED(init)) CoUninitialize();
    });
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return false;
    ScopeExit releaseLink([link] { link->Release(); });
    if (FAILED(link->SetPath(targetPath.c_str())) || FAILED(link->SetArguments(arguments.c_str())) ||
        FAILED(link->SetWorkingDirectory(workingFolder.c_str())))
        return false;
    IPersistFile* file = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) return false;
    ScopeExit releaseFile([file] { file->Release(); });
    if (FAILED(file->Save(shortcutPath.c_str(), TRUE))) return false;
    return FileExists(shortcutPath);
}

void ShortcutRequest::DeleteFileIfExists() const {
    if (!scriptPath.empty()) SYSTEM::DeleteFileIfExists(scriptPath);
}

bool CreateShortcut(const std::wstring& shortcut, const std::wstring& target, const std::wstring& args) {
    ShortcutRequest request;
    return request.CreateShortcut(shortcut, target, args);
}

bool PlatformShellApi::Open(const std::wstring& program, const std::wstring& parameters) {
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", program.c_str(),
                                           parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOW);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool OpenInBrowser(const std::wstring& browser, const std::wstring& target) {
    const std::wstring quoted = L"\"" + target + L"\"";
    if (!browser.empty() && PathFileExistsW(browser.c_str()) && !PathIsDirectoryW(browser.c_str()))
        return ShellSlot::Current()->Open(L"\"" + browser + L"\"", quoted);
    return ShellSlot::Current()->Open(quoted, L"");
}

}  // namespace SYSTEM
