#include "app/SettingsCheck.h"
#include "app/SettingsWindows.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MainDlg.h"
#include "app/StartupOptions.h"
#include "foundation/window/OpenFileDlg.h"
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "foundation/window/WindowBase.h"
#include "foundation/window/WindowUtil.h"
#include "settings/CheckIniFile.h"
#include "settings/IniFile.h"
#include "settings/LookupSettings.h"

namespace APP {

const wchar_t* const kInvalidSettingsText = L"設定ファイルに無効な設定があります。";

namespace {

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Whether a "[Corvale]" header line is in the file (false when it cannot
// be read).
bool HasCorvaleSection(const std::wstring& path) {
    IniFile ini;
    ini.path = path;
    try {
        return ini.HasCorvaleSection();
    } catch (IniFile::VALIDATED) {
        return false;
    }
}

}  // namespace

std::wstring SettingsFileMessage(int code) {
    return SYSTEM::IniResultMessage(static_cast<IniFile::VALIDATED>(code));
}

void SetSettingsPath(const std::wstring& path) {
    Options().settingsPath = path;
    SYSTEM::SetSettingsFilePath(path);
    SetIniFilePath(path);
}

void LoadLookupSettingsFromFile() { LoadLookupSettings(); }

StartupCheck CheckSettingsAtStart(std::wstring& message, bool replaceFile) {
    std::vector<std::wstring> notes;
    const std::wstring& path = Options().settingsPath;
    if (FileExists(path) && !HasCorvaleSection(path)) notes.push_back(L"設定ファイルに必要なセクションを作成しました。");
    IniFile ini;
    ini.path = path;
    const IniFile::VALIDATED result = ini.Repair(replaceFile);
    StartupCheck check = StartupCheck::Usable;
    if (result == IniFile::REPAIRED) {
        notes.push_back(SettingsFileMessage(result));
        check = StartupCheck::Repaired;
    } else if (result == IniFile::READ_ONLY) {
        check = StartupCheck::ReadOnly;
    } else if (result != IniFile::VALID_OK) {
        notes.push_back(SYSTEM::IniResultMessage(ini, result));
        check = StartupCheck::Unusable;
    }
    message.clear();
    for (const auto& note : notes) message += (message.empty() ? L"" : L"\n") + note;
    return check;
}

bool CheckSettingsToLoad(const std::wstring& path, std::wstring& message) {
    IniFile ini;
    ini.path = path;
    // A read-only file is refused as at start (the first save would end the
    // program), and a file without the "Corvale" section is no settings
    // file of this program: neither is taken, and nothing is written to it.
    IniFile::VALIDATED result = ini.CheckFile();
    try {
        if (result == IniFile::VALID_OK && !ini.HasCorvaleSection()) result = IniFile::NOT_SETTINGS;
    } catch (IniFile::VALIDATED failure) {
        result = failure;
    }
    if (result == IniFile::VALID_OK) result = ini.Check();
    message.clear();
    if (result == IniFile::VALID_OK) return true;
    message = result == IniFile::REPAIRED ? kInvalidSettingsText : SYSTEM::IniResultMessage(ini, result);
    CV_TRACE(L"APP::CheckSettingsToLoad", message + L" " + path);
    return false;
}

void SwitchSettingsByCopy(const std::wstring& target) {
    const std::wstring current = Options().settingsPath;
    if (_wcsicmp(current.c_str(), target.c_str()) != 0) {
        if (!CopyFileW(current.c_str(), target.c_str(), FALSE)) throw std::wstring(L"設定の保存に失敗しました。");
    }
    SetSettingsPath(target);
}

void OnSaveSettings(MainDlg& main) {
    HWND owner = main.Frame();
    auto dialog = std::make_shared<SYSTEM::OpenFileDlg>(owner, L"ini", L"corvale5.ini",
                                                        L"設定ファイル (*.ini)|*.ini|すべてのファイル (*.*)|*.*|",
                                                        Options().programFolder);
    std::vector<wchar_t> chosen(1024, L'\0');
    wcsncpy(chosen.data(), Options().settingsPath.c_str(), chosen.size() - 1);
    if (!dialog->Show(chosen.data(), static_cast<DWORD>(chosen.size()), 0, L"設定を保存",
                      OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, Options().programFolder, false))
        return;
    try {
        if (!main.CheckIniReadOnly()) return;
        // The open search settings go into the file first.
        if (main.SettingsWindows() && !main.SettingsWindows()->StorePages()) return;
        // The chosen name becomes the settings file only once the copy is
        // there.
        SwitchSettingsByCopy(chosen.data());
        if (main.SettingsWindows()) main.SettingsWindows()->SettingsLoaded();
        std::wstring message;
        SYSTEM::CheckIniFile(Options().settingsPath, message);
        const std::wstring text = message.empty() ? L"設定を保存しました。" : message + L"\n設定を保存しました。";
        SYSTEM::OwnerCaptionMessageBox(MB_ICONINFORMATION, owner, text);
    } catch (const std::wstring& text) {
        main.MessageBox(text, nullptr, MB_ICONERROR);
    } catch (...) {
        main.MessageBox(L"設定の保存に失敗しました。", nullptr, MB_ICONERROR);
    }
}

std::wstring LoadSettingsFrom(MainDlg& main, const std::wstring& path) {
    std::vector<std::wstring> notes;
    if (FileExists(Options().settingsPath) && !HasCorvaleSection(Options().settingsPath)) {
        LoadLookupSettingsFromFile();
        notes.push_back(L"設定ファイルに必要なセクションを作成しました。");
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    bool loaded = false;
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        // Only settings that pass the check are taken; otherwise the
        // program goes on with the settings it has.
        std::wstring refusal;
        loaded = CheckSettingsToLoad(path, refusal);
        if (!loaded) notes.push_back(refusal);
    }
    if (loaded) {
        SetSettingsPath(path);
        notes.push_back(L"設定を読み込みました。");
    } else {
        notes.push_back(L"読み込みを中止しました。");
    }
    LoadLookupSettingsFromFile();
    main.ResizeToolbar();
    if (loaded && main.SettingsWindows()) main.SettingsWindows()->SettingsLoaded();
    std::wstring text;
    for (const auto& note : notes) text += (text.empty() ? L"" : L"\n") + note;
    return text;
}

void OnLoadSettings(MainDlg& main) {
    auto dialog = std::make_shared<SYSTEM::OpenFileDlg>(main.Frame(), L"ini", L"corvale5.ini",
                                                        L"設定ファイル (*.ini)|*.ini|すべてのファイル (*.*)|*.*|",
                                                        Options().programFolder);
    std::vector<wchar_t> chosen(1024, L'\0');
    wcsncpy(chosen.data(), Options().settingsPath.c_str(), chosen.size() - 1);
    if (!dialog->Show(chosen.data(), static_cast<DWORD>(chosen.size()), 0, L"設定を読込",
                      OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, Options().programFolder, true))
        return;
    const std::wstring notes = LoadSettingsFrom(main, chosen.data());
    SYSTEM::OwnerCaptionMessageBox(MB_ICONINFORMATION, main.Frame(), notes);
}

}  // namespace APP

namespace SYSTEM {

bool CheckIniFile(const std::wstring& path, std::wstring& message) {
    IniFile ini;
    ini.path = path;
    return CheckIniFile(ini, message);
}

}  // namespace SYSTEM
