#include "CommandRunner.h"

#include <vector>

#include "StringUtil.h"
#include "UniqueHandle.h"

namespace SYSTEM {

std::wstring AnsiStreamDecoder::Feed(std::string_view bytes) {
    std::string data = _carry;
    data.append(bytes.data(), bytes.size());
    _carry.clear();
    // Find where the last complete character ends.
    size_t i = 0;
    while (i < data.size()) {
        if (IsDBCSLeadByteEx(_codePage, static_cast<BYTE>(data[i]))) {
            if (i + 1 >= data.size()) break;
            i += 2;
        } else {
            ++i;
        }
    }
    _carry = data.substr(i);
    data.resize(i);
    std::wstring text;
    // A zero byte would end the conversion early: convert around it.
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        if (end == std::string::npos) end = data.size();
        if (end > start) text += STRING::MultiByteToWide(std::string_view(data).substr(start, end - start), _codePage);
        start = end + 1;
    }
    return text;
}

std::wstring AnsiStreamDecoder::Flush() {
    std::string rest;
    rest.swap(_carry);
    return rest.empty() || rest[0] == '\0' ? std::wstring() : STRING::MultiByteToWide(rest, _codePage);
}

std::vector<std::wstring> SystemProgramCandidates(const std::wstring& name, bool wow64) {
    std::vector<std::wstring> paths;
    if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos) return paths;
    std::wstring file = name;
    const size_t dot = file.rfind(L'.');
    if (dot == std::wstring::npos) file += L".exe";
    wchar_t buf[MAX_PATH] = {};
    UINT n = 0;
    if (wow64 && (n = GetWindowsDirectoryW(buf, MAX_PATH)) != 0 && n < MAX_PATH)
        paths.push_back(std::wstring(buf) + L"\\Sysnative\\" + file);
    if ((n = GetSystemDirectoryW(buf, MAX_PATH)) != 0 && n < MAX_PATH) paths.push_back(std::wstring(buf) + L"\\" + file);
    return paths;
}

std::wstring FindSystemProgram(const std::wstring& name) {
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64)) wow64 = FALSE;
    for (const auto& path : SystemProgramCandidates(name, wow64 != FALSE)) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return path;
    }
    return std::wstring();
}

std::wstring SystemErrorText(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring message = text ? text : L"";
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    if (message.empty()) message = L"error " + std::to_wstring(code);
    return message;
}

namespace {

// The program's name and the rest of a command line.
std::pair<std::wstring, std::wstring> SplitProgram(const std::wstring& commandLine) {
    size_t i = 0;
    while (i < commandLine.size() && commandLine[i] == L' ') ++i;
    if (i < commandLine.size() && commandLine[i] == L'"') {
        const size_t close = commandLine.find(L'"', i + 1);
        if (close == std::wstring::npos) return {commandLine.substr(i + 1), L""};
        return {commandLine.substr(i + 1, close - i - 1), commandLine.substr(close + 1)};
    }
    const size_t end = commandLine.find_first_of(L" \t", i);
    if (end == std::wstring::npos) return {commandLine.substr(i), L""};
    return {commandLine.substr(i, end - i), commandLine.substr(end)};
}

}  // namespace

CommandRunner::CommandRunner(const std::wstring& commandLine) : CommandRunner(commandLine, true) {}

CommandRunner::CommandRunner(const std::wstring& commandLine, bool startNow) : _commandLine(commandLine) {
    _pipe = std::make_unique<Pipe>();
    if (startNow) Start();
}

void CommandRunner::Start() {
    if (_started || !_pipe) return;
    _started = true;

    // The child reads nothing: its input is the NUL device.
    UniqueHandle nul(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &_sa, OPEN_EXISTING, 0,
                                 nullptr));

    STARTUPINFOEXW six{};
    six.StartupInfo.cb = sizeof(six);
    six.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    six.StartupInfo.wShowWindow = SW_HIDE;
    six.StartupInfo.hStdInput = nul ? nul.get() : nullptr;
    six.StartupInfo.hStdOutput = _pipe->WriteHandle();
    six.StartupInfo.hStdError = _pipe->WriteHandle();
    _si = six.StartupInfo;

    // Only the pipe's write end and the input go to the child, not every
    // inheritable handle of this process (another runner's pipe would keep
    // that runner from seeing the end of its output).
    HANDLE inherit[2] = {_pipe->WriteHandle(), nul.get()};
    const DWORD inheritCount = nul ? 2 : 1;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> attributes(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    bool haveList = size != 0 && InitializeProcThreadAttributeList(list, 1, 0, &size) &&
                    UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit,
                                              inheritCount * sizeof(HANDLE), nullptr, nullptr);
    six.lpAttributeList = haveList ? list : nullptr;

    // A program of the system folder runs from its full path, never from
    // whatever the current folder or PATH offers.
    const auto [program, rest] = SplitProgram(_commandLine);
    std::wstring application = FindSystemProgram(program);
    if (application.empty() && program.find_first_of(L"\\/:") == std::wstring::npos) {
        // A bare name that the system folder lacks would be looked for in
        // the program's and the current folder: start nothing.
        if (haveList) DeleteProcThreadAttributeList(list);
        _startError = ERROR_FILE_NOT_FOUND;
        _pipe->CloseWriteEnd();
        return;
    }
    std::wstring line = application.empty() ? _commandLine : L"\"" + application + L"\"" + rest;
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');

    const DWORD flags = CREATE_DEFAULT_ERROR_MODE | (haveList ? EXTENDED_STARTUPINFO_PRESENT : 0);
    BOOL ok = CreateProcessW(application.empty() ? nullptr : application.c_str(), writable.data(),
                             _pipe->Attributes(), &_sa, TRUE, flags, nullptr, nullptr, &six.StartupInfo, &_pi);
    if (!ok) _startError = GetLastError();
    if (!ok && haveList) {
        // A system without handle lists: start it the plain way.
        writable.assign(line.begin(), line.end());
        writable.push_back(L'\0');
        ok = CreateProcessW(application.empty() ? nullptr : application.c_str(), writable.data(),
                            _pipe->Attributes(), &_sa, TRUE, CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr,
                            &six.StartupInfo, &_pi);
    }
    if (haveList) DeleteProcThreadAttributeList(list);
    if (ok) _startError = 0;
    if (!ok) _pi = PROCESS_INFORMATION{};
    // The child has its copy: with ours closed, the pipe ends with the child.
    _pipe->CloseWriteEnd();
}

CommandRunner::~CommandRunner() {
    if (_pi.hProcess && WaitForSingleObject(_pi.hProcess, 0) != WAIT_OBJECT_0)
        TerminateProcess(_pi.hProcess, 0xFFFFFFFF);
    if (_pi.hProcess) CloseHandle(_pi.hProcess);
    if (_pi.hThread) CloseHandle(_pi.hThread);
    _pi = PROCESS_INFORMATION{};
}

bool CommandRunner::GetExitCode(DWORD& code) const {
    if (!_pi.hProcess || WaitForSingleObject(_pi.hProcess, 0) != WAIT_OBJECT_0) return false;
    return GetExitCodeProcess(_pi.hProcess, &code) != FALSE;
}

bool CommandRunner::_process_ended() const {
    return !_pi.hProcess || WaitForSingleObject(_pi.hProcess, 0) == WAIT_OBJECT_0;
}

void CommandRunner::_drain() {
    std::string bytes;
    bool endOfStream = false;
    for (;;) {
        DWORD available = 0;
        char probe = 0;
        if (!PeekNamedPipe(_pipe->ReadHandle(), &probe, 1, nullptr, &available, nullptr)) {
            endOfStream = true;  // every writer is gone
            break;
        }
        if (available == 0) break;
        std::string chunk(available, '\0');
        DWORD read = 0;
        if (!ReadFile(_pipe->ReadHandle(), chunk.data(), available, &read, nullptr) || read == 0) {
            endOfStream = GetLastError() == ERROR_BROKEN_PIPE;
            break;
        }
        bytes.append(chunk.data(), read);
    }
    _output += _decoder.Feed(bytes);
    if (endOfStream) {
        _output += _decoder.Flush();
        _pipe.reset();
    }
}

const std::wstring& CommandRunner::ReadOutput() {
    if (!_pipe) return _output;
    // Whether the child has ended is asked before the last read: what it
    // wrote before it ended is then in the pipe.
    const bool ended = _process_ended();
    _drain();
    if (_pipe && ended) {
        // Ended, and drained: a grandchild that still holds the pipe does
        // not keep the runner waiting.
        _output += _decoder.Flush();
        _pipe.reset();
    }
    return _output;
}

namespace {

BOOL CALLBACK CloseWindowsOf(HWND hwnd, LPARAM processId) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == static_cast<DWORD>(processId)) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

void CommandRunner::Wait(DWORD timeoutMs) {
    if (!_pi.hProcess) return;
    EnumWindows(CloseWindowsOf, static_cast<LPARAM>(_pi.dwProcessId));
    if (WaitForSingleObject(_pi.hProcess, timeoutMs) == WAIT_TIMEOUT) {
        TerminateProcess(_pi.hProcess, 0);
        WaitForSingleObject(_pi.hProcess, 5000);
    }
    CloseHandle(_pi.hProcess);
    if (_pi.hThread) CloseHandle(_pi.hThread);
    _pi.hProcess = nullptr;
    _pi.hThread = nullptr;
}

}  // namespace SYSTEM
