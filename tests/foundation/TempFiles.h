#pragma once
// Temporary folders and files of one test, and a capture of the debug trace.

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/StringUtil.h"
#include "foundation/Trace.h"

namespace TESTS {

// A fresh folder under the temporary folder, removed with what it holds.
class TempFolder {
public:
    TempFolder() {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        static int serial = 0;
        _path = std::wstring(base) + L"corvale_t" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::to_wstring(++serial);
        CreateDirectoryW(_path.c_str(), nullptr);
    }
    ~TempFolder() {
        for (const auto& f : _files) DeleteFileW(f.c_str());
        RemoveDirectoryW(_path.c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return _path; }
    // Writes the bytes as they are and returns the file's path.
    std::wstring Write(const std::wstring& name, const std::string& bytes) {
        std::wstring file = _path + L"\\" + name;
        HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            CloseHandle(h);
        }
        _files.push_back(file);
        return file;
    }

private:
    std::wstring _path;
    std::vector<std::wstring> _files;
};

// Turns the debug trace on into a file of its own while it lives.
class TraceCapture {
public:
    TraceCapture() : _file(_folder.Path() + L"\\trace.log") {
        SYSTEM::SetTracePath(_file);
        SYSTEM::SetTraceEnabled(true);
    }
    ~TraceCapture() {
        SYSTEM::SetTraceEnabled(false);
        DeleteFileW(_file.c_str());
    }
    // Everything traced so far.
    std::wstring Text() const {
        std::string bytes;
        HANDLE h = CreateFileW(_file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return std::wstring();
        char buf[4096];
        DWORD n = 0;
        while (ReadFile(h, buf, sizeof(buf), &n, nullptr) && n) bytes.append(buf, n);
        CloseHandle(h);
        return STRING::FromAnsi(bytes);
    }
    void Clear() const { DeleteFileW(_file.c_str()); }

private:
    TempFolder _folder;
    std::wstring _file;
};

}  // namespace TESTS
