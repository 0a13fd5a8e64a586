#include "settings/CheckIniFile.h"

#include <windows.h>

namespace SYSTEM {

std::wstring IniResultMessage(IniFile::VALIDATED result) {
    switch (result) {
    case IniFile::VALID_OK:
        return L"";
    case IniFile::NOT_SETTINGS:
        return L"Corvale5の設定ファイルではありません。\n正しい設定ファイルを指定してください。";
    case IniFile::REPAIRED:
        return L"無効な設定をコメントアウトしました。";
    case IniFile::READ_ONLY:
        return L"設定ファイルが読み取り専用です。";
    case IniFile::MISSING:
        return L"設定ファイルが存在しません。";
    case IniFile::NO_NAME:
        return L"設定ファイルが未指定です。";
    default:
        return L"設定の読み込みに失敗しました。";
    }
}

std::wstring IniResultMessage(const IniFile& ini, IniFile::VALIDATED result) {
    std::wstring text = IniResultMessage(result);
    if (result == IniFile::OTHER_FAILURE && ini.unconvertibleLine > 0)
        text += L"\n" + std::to_wstring(ini.unconvertibleLine) + L"行目に変換できない文字があります。";
    return text;
}

bool CheckIniFile(IniFile& ini, std::wstring& message) {
    message.clear();
    try {
        if (!ini.path.empty() && GetFileAttributesW(ini.path.c_str()) != INVALID_FILE_ATTRIBUTES &&
            !ini.HasCorvaleSection())
            message = L"設定ファイルに必要なセクションを作成しました。";
    } catch (IniFile::VALIDATED result) {
        message = IniResultMessage(result);
        return false;
    }
    IniFile::VALIDATED result = ini.Repair();
    if (result != IniFile::VALID_OK && result != IniFile::REPAIRED) {
        message = IniResultMessage(ini, result);
        return false;
    }
    if (result == IniFile::REPAIRED) message += (message.empty() ? L"" : L"\n") + IniResultMessage(result);
    ini.RepairLookupKeys();
    return true;
}

}  // namespace SYSTEM
