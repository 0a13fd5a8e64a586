#pragma once
// Points the program's message-program path at the test build's stand-in
// (tests/fakes/msg_fake.cpp), run from the build folder, and chooses what it
// prints, its exit code and how long it takes; reads back the arguments it
// received.

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "foundation/StringUtil.h"
#include "foundation/SystemQueries.h"

namespace TESTS {

class FakeMsg {
public:
    FakeMsg() : _path(Program()), _slot([path = _path] { return path; }) {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        _folder = _dir.File(L"msg" + std::to_wstring(now.QuadPart));
        CreateDirectoryW(_folder.c_str(), nullptr);
        SetEnvironmentVariableW(L"CORVALE_FAKE_MSG", _folder.c_str());
    }
    ~FakeMsg() { SetEnvironmentVariableW(L"CORVALE_FAKE_MSG", nullptr); }
    FakeMsg(const FakeMsg&) = delete;
    FakeMsg& operator=(const FakeMsg&) = delete;

    // The stand-in beside the test program.
    static std::wstring Program() {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring folder(self);
        folder.resize(folder.rfind(L'\\'));
        return folder + L"\\fake_msg.exe";
    }
    const std::wstring& Path() const { return _path; }

    void SetOutput(const std::string& bytes) { _write(L"output.txt", bytes); }
    void SetExitCode(int code) { _write(L"exitcode.txt", std::to_string(code)); }
    void SetWaitMs(DWORD ms) { _write(L"wait.txt", std::to_string(ms)); }

    // The arguments of the last run after the program's name; a line break
    // inside one reads "\n". Empty when the fake has not run.
    std::vector<std::wstring> Arguments() const {
        std::ifstream in((_folder + L"\\argv.txt").c_str(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::wstring> out;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            out.push_back(STRING::MultiByteToWide(text.substr(start, end - start), CP_UTF8));
            start = end + 1;
        }
        return out;
    }
    bool Ran() const { return GetFileAttributesW((_folder + L"\\argv.txt").c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    void _write(const wchar_t* name, const std::string& bytes) {
        HANDLE file = CreateFileW((_folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }

    TempDir _dir;
    std::wstring _folder;
    std::wstring _path;
    SYSTEM::ScopedSlot<SYSTEM::MsgProgramSlot> _slot;
};

}  // namespace TESTS
