#pragma once
// A stand-in for the system's schtasks behind the task runner's slot.

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/TaskManager.h"
#include "foundation/ServiceSlot.h"

namespace TESTS {

// Replays schtasks: records each command line and the bytes of the task
// file it names, and answers with the reply the test gives.
class FakeSchtasks : public TaskCommandRunner {
public:
    struct Reply {
        std::wstring output;
        DWORD exitCode = 0;
        bool finished = true;
    };
    using Answer = std::function<Reply(const std::wstring& arguments)>;

    explicit FakeSchtasks(Answer answer) : _answer(std::move(answer)) {}

    TaskCommandResult Run(const std::wstring& commandLine) override {
        const std::wstring program = L"\"" + TaskManager::SchtasksPath() + L"\" ";
        std::wstring arguments = commandLine;
        if (commandLine.compare(0, program.size(), program) == 0) arguments = commandLine.substr(program.size());
        std::string bytes;
        const size_t xml = arguments.find(L"/xml \"");
        if (xml != std::wstring::npos) {
            const size_t start = xml + 6;
            bytes = ReadBytes(arguments.substr(start, arguments.find(L'"', start) - start));
        }
        {
            std::lock_guard<std::mutex> hold(_mutex);
            commands.push_back(commandLine);
            arguments_.push_back(arguments);
            files.push_back(bytes);
        }
        const Reply reply = _answer(arguments);
        TaskCommandResult result;
        result.output = reply.output;
        result.exitCode = reply.exitCode;
        result.finished = reply.finished;
        return result;
    }

    std::vector<std::wstring> commands;
    std::vector<std::wstring> arguments_;
    std::vector<std::string> files;

private:
    Answer _answer;
    std::mutex _mutex;
};

// The stand-in in the slot while it lives.
struct FakeInstalled {
    explicit FakeInstalled(FakeSchtasks::Answer answer)
        : fake(std::make_shared<FakeSchtasks>(std::move(answer))), slot(fake) {}
    std::shared_ptr<FakeSchtasks> fake;
    SYSTEM::ScopedSlot<TaskRunnerSlot> slot;
};

// The text of a task file: UTF-16LE after its byte-order mark.
inline std::wstring Utf16Text(const std::string& bytes) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE)
        return L"<no byte-order mark>";
    std::wstring text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

// A task as Windows prints it (indented, with triggers and settings).
inline std::wstring WindowsTaskXml(const std::wstring& command, const std::wstring& argumentsLine) {
    std::wstring xml =
        L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
        L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\r\n"
        L"  <RegistrationInfo>\r\n"
        L"    <Author>CORP\\admin</Author>\r\n"
        L"    <URI>\\Corvale5\\daily</URI>\r\n"
        L"  </RegistrationInfo>\r\n"
        L"  <Triggers>\r\n"
        L"    <CalendarTrigger>\r\n"
        L"      <StartBoundary>2026-01-01T03:00:00</StartBoundary>\r\n"
        L"      <ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>\r\n"
        L"    </CalendarTrigger>\r\n"
        L"  </Triggers>\r\n"
        L"  <Settings>\r\n"
        L"    <Enabled>true</Enabled>\r\n"
        L"  </Settings>\r\n"
        L"  <Actions Context=\"Author\">\r\n"
        L"    <Exec>\r\n"
        L"      <Command>" + command + L"</Command>\r\n";
    if (!argumentsLine.empty()) xml += argumentsLine + L"\r\n";
    xml += L"      <WorkingDirectory>C:\\Tools</WorkingDirectory>\r\n"
           L"    </Exec>\r\n"
           L"  </Actions>\r\n"
           L"</Task>\r\n";
    return xml;
}

// A command in quotes with a blank and an escaped "&".
inline constexpr wchar_t kQuotedCommand[] = L"\"C:\\Program Files\\R&amp;D\\corvale5.exe\"";

}  // namespace TESTS
