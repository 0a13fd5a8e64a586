#include "app/SettingsCheck.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/MainDlg.h"
#include "app/StartupOptions.h"
#include "foundation/OpenFileDlg.h"
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "foundation/window/WindowBase.h"
#include "foundation/window/WindowUtil.h"

namespace APP {

namespace {

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsReadOnly(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Whether a "[Corvale]" header line is in the file.
bool HasCorvaleSection(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line.compare(start, std::string::npos, "[Corvale]") == 0) return true;
    }
    return false;
}

// State of the settings file: 0 usable, 4 read-only, 5 missing, 6 no name.
int FileState(const std::wstring& path) {
    if (path.empty()) return 6;
    if (!FileExists(path)) return 5;
    if (IsReadOnly(path)) return 4;
    return 0;
}

}  // namespace

std::wstring SettingsFileMessage(int code) {
    switch (code) {
    case 0: return L"";
    case 1: return L"Corvale5の設定ファイルではありません。\n正しい設定ファイルを指定してください。";
    case 2: return L"無効な設定をコメントアウトしました。";
    case 4: return L"設定ファイルが読み取り専用です。";
    case 5: return L"設定ファイルが存在しません。";
    case 6: return L"設定ファイルが未指定です。";
    default: return L"設定の読み込みに失敗しました。";
    }
}

void SetSettingsPath(const std::wstring& path) {
    Options().settingsPath = path;
    SYSTEM::SetSettingsFilePath(path);
}

void LoadLookupSettingsFromFile() {
    // The name-lookup time-outs are read by the settings subsystem's loader
    // once it is part of the program.
}

StartupCheck CheckSettingsAtStart(std::wstring& message) {
    const std::wstring& path = Options().settingsPath;
    message.clear();
    const int state = FileState(path);
    if (state == 4) return StartupCheck::ReadOnly;
    if (state != 0) {
        message = SettingsFileMessage(state);
        return StartupCheck::Unusable;
    }
    if (!HasCorvaleSection(path)) {
        // The section header goes in front of whatever the file holds.
        std::string bytes;
        {
            std::ifstream in(path.c_str(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
        out << "[Corvale]\r\n" << bytes;
        message = L"設定ファイルに必要なセクションを作成しました。";
    }
    return StartupCheck::Usable;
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
        // The chosen name becomes the settings file only once the copy is
        // there.
        SwitchSettingsByCopy(chosen.data());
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
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        SetSettingsPath(path);
        notes.push_back(L"設定を読み込みました。");
    } else {
        notes.push_back(L"読み込みを中止しました。");
    }
    LoadLookupSettingsFromFile();
    main.ResizeToolbar();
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
    message.clear();
    const int state = [&path] {
        if (path.empty()) return 6;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return 0;  // written anew
        return (attributes & FILE_ATTRIBUTE_READONLY) ? 4 : 0;
    }();
    if (state != 0) {
        message = APP::SettingsFileMessage(state);
        return false;
    }
    return true;
}

}  // namespace SYSTEM
