#pragma once
// Puts the test build's stand-in for the network commands the test prefix
// lacks into the system folder under their names, and records what they
// print. Never used on a system that has the real programs.

#include <windows.h>

#include <string>

#include "TestSupport.h"
#include "foundation/StringUtil.h"

namespace TESTS {

class FakeCommands {
public:
    // The programs to stand in for ("tracert", "route", ...).
    explicit FakeCommands(std::initializer_list<const wchar_t*> names) {
        wchar_t self[MAX_PATH] = {}, system[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring folder(self);
        folder.resize(folder.rfind(L'\\'));
        GetSystemDirectoryW(system, MAX_PATH);
        const std::wstring from = folder + L"\\fake_command.exe";
        for (const wchar_t* name : names) {
            const std::wstring to = std::wstring(system) + L"\\" + name + L".exe";
            // Several test processes may do this at once: a copy that is in
            // use is the same program already.
            if (Size(from) != Size(to)) CopyFileW(from.c_str(), to.c_str(), FALSE);
        }
        // A folder of its own: a test process killed earlier may have left
        // recordings under the same temporary name.
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        _folder = _dir.File(L"fake" + std::to_wstring(now.QuadPart));
        CreateDirectoryW(_folder.c_str(), nullptr);
        SetEnvironmentVariableW(L"CORVALE_FAKE_COMMANDS", _folder.c_str());
    }
    ~FakeCommands() { SetEnvironmentVariableW(L"CORVALE_FAKE_COMMANDS", nullptr); }
    FakeCommands(const FakeCommands&) = delete;
    FakeCommands& operator=(const FakeCommands&) = delete;

    // What `name` prints (in the ANSI code page) and its exit code.
    void Record(const std::wstring& name, const std::wstring& output, int exitCode = 0) const {
        RecordBytes(name, STRING::ToAnsi(output), exitCode);
    }
    void RecordBytes(const std::wstring& name, const std::string& bytes, int exitCode = 0) const {
        _write(name + L".txt", bytes);
        _write(name + L".exit", std::to_string(exitCode));
    }
    void RecordHelp(const std::wstring& name, const std::wstring& output) const {
        _write(name + L".help.txt", STRING::ToAnsi(output));
    }
    // After printing, `name` (or its help) never ends.
    void NeverEnds(const std::wstring& name, bool help = false) const {
        _write(name + (help ? L".help.forever" : L".forever"), "1");
    }
    // The process id of the last start of `name` (0 when it never ran).
    DWORD LastProcessId(const std::wstring& name) const {
        const std::string text = ReadBytes(_folder + L"\\" + name + L".pid");
        return text.empty() ? 0 : static_cast<DWORD>(std::stoul(text));
    }
    std::wstring Commands() const { return STRING::FromUtf8(ReadBytes(_folder + L"\\commands.log")); }
    const std::wstring& Folder() const { return _folder; }

    static LONGLONG Size(const std::wstring& path) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
        return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    // Whether a process has ended (or is gone).
    static bool ProcessEnded(DWORD pid) {
        if (!pid) return true;
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
        if (!process) return true;
        const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        CloseHandle(process);
        return ended;
    }
    // Waits until `name` has started (its pid written), up to the time.
    DWORD WaitStarted(const std::wstring& name, DWORD limitMs = 10000) const {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < limitMs) {
            if (DWORD pid = LastProcessId(name)) return pid;
            Sleep(20);
        }
        return 0;
    }

private:
    void _write(const std::wstring& name, const std::string& bytes) const {
        std::ofstream out((_folder + L"\\" + name).c_str(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    TempDir _dir;
    std::wstring _folder;
};

}  // namespace TESTS
