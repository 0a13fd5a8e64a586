#pragma once
// Puts the test build's fake nbtstat where the system's would be and feeds
// it recorded name tables.

#include <windows.h>

#include <string>

#include "TestSupport.h"
#include "foundation/StringUtil.h"

namespace TESTS {

class FakeNbtstat {
public:
    FakeNbtstat() {
        wchar_t self[MAX_PATH] = {}, system[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring folder(self);
        folder.resize(folder.rfind(L'\\'));
        GetSystemDirectoryW(system, MAX_PATH);
        const std::wstring from = folder + L"\\fake_nbtstat.exe";
        const std::wstring to = std::wstring(system) + L"\\nbtstat.exe";
        // Several test processes may do this at once: a copy that is in
        // use is the same program already.
        if (_size(from) != _size(to)) CopyFileW(from.c_str(), to.c_str(), FALSE);
        SetEnvironmentVariableW(L"CORVALE_FAKE_NBTSTAT", _dir.Path().c_str());
    }
    ~FakeNbtstat() { SetEnvironmentVariableW(L"CORVALE_FAKE_NBTSTAT", nullptr); }

    // The output nbtstat prints for the address (written in the ANSI code
    // page, as the system's tool writes it), after `waitMs`.
    void Record(const std::wstring& address, const std::wstring& output, DWORD waitMs = 0) const {
        _dir.Write(address + L".txt", STRING::ToAnsi(output));
        if (waitMs) _dir.Write(address + L".wait", std::to_string(waitMs));
    }
    std::wstring Commands() const { return STRING::FromUtf8(ReadBytes(_dir.File(L"commands.log"))); }

    // A name table as nbtstat prints it, with `name` padded to 15
    // characters in its first unique row.
    static std::wstring Table(const std::wstring& name) {
        std::wstring padded = name;
        padded.resize(15, L' ');
        return L"\r\nイーサネット:\r\nノード IP アドレス: [10.0.0.5] スコープ ID: []\r\n\r\n"
               L"           NetBIOS リモート コンピューター名テーブル\r\n\r\n"
               L"       名前               種類         状態\r\n"
               L"    ---------------------------------------------\r\n"
               L"    " + padded + L"<00>  一意        登録済\r\n"
               L"    WORKGROUP      <00>  グループ    登録済\r\n"
               L"    " + padded + L"<20>  一意        登録済\r\n\r\n"
               L"    MAC アドレス = 00-1A-2B-3C-4D-5E\r\n";
    }

private:
    static LONGLONG _size(const std::wstring& path) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
        return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    TempDir _dir;
};

}  // namespace TESTS
