#pragma once
// Small helpers shared by the tests.

#include <windows.h>
#include <shellapi.h>

#include <fstream>
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include <sstream>
#include <string>

namespace TESTS {

// A fresh folder under the temporary folder, removed with its contents.
class TempDir {
public:
    TempDir() {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        // A folder of its own that it made itself: process ids come back
        // soon, and an earlier test program may have left its folder behind
        // (a file still open at its end, a link that Wine cannot delete).
        static LONG counter = 0;
        do {
            _path = std::wstring(base) + L"corvale_test_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                    std::to_wstring(InterlockedIncrement(&counter));
        } while (!CreateDirectoryW(_path.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
    }
    ~TempDir() {
        std::wstring from = _path + L'\0';
        SHFILEOPSTRUCTW op{};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        SHFileOperationW(&op);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::wstring& Path() const { return _path; }
    std::wstring File(const std::wstring& name) const { return _path + L"\\" + name; }
    // Writes the bytes as they are and returns the file's path.
    std::wstring Write(const std::wstring& name, const std::string& bytes) const {
        std::wstring file = File(name);
        std::ofstream out(file.c_str(), std::ios::binary | std::ios::trunc);
        out << bytes;
        return file;
    }

private:
    std::wstring _path;
};

// The files (not folders) directly in a folder; -1 where it cannot be listed.
inline int FilesIn(const std::wstring& folder) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return -1;
    int files = 0;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return files;
}

inline std::string ReadBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Turns the debug trace on into a file of its own while it lives.
class TraceCapture {
public:
    TraceCapture() : _saved(SYSTEM::GetTracePath()), _file(_folder.File(L"trace.log")) {
        SYSTEM::SetTracePath(_file);
        SYSTEM::SetTraceEnabled(true);
    }
    ~TraceCapture() {
        SYSTEM::SetTraceEnabled(false);
        SYSTEM::SetTracePath(_saved);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    // Everything traced so far.
    std::wstring Text() const { return STRING::FromAnsi(ReadBytes(_file)); }
    void Clear() const { DeleteFileW(_file.c_str()); }

private:
    TempDir _folder;
    std::wstring _saved;
    std::wstring _file;
};

inline bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace TESTS
