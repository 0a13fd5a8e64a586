#include "app/TaskManager.h"

#include <algorithm>
#include <cwctype>

#include "app/LogmodeSettings.h"
#include "foundation/CommandRunner.h"
#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"
#include "foundation/Trace.h"
#include "foundation/UniqueHandle.h"
#include "tools/cmd/CmdWorker.h"

namespace {

const wchar_t kTaskFolder[] = L"Corvale5";
const wchar_t kExecutable[] = L"corvale5.exe";
const wchar_t kErrorText[] = L"エラー:";
const wchar_t kExistsText[] = L"既に存在する";
constexpr unsigned kSearchThreads = 256;
// A schtasks run that has not ended by then is stopped.
constexpr DWORD kCommandLimitMs = 120000;

// The line from its first "<", without trailing blanks and line ends ("" when
// it holds no "<").
std::wstring Tag(const std::wstring& line) {
    const size_t open = line.find(L'<');
    if (open == std::wstring::npos) return std::wstring();
    size_t end = line.size();
    while (end > open && (line[end - 1] == L' ' || line[end - 1] == L'\t' || line[end - 1] == L'\r')) --end;
    return line.substr(open, end - open);
}

std::wstring Lower(std::wstring text) {
    for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

bool NamesProgram(const std::wstring& text) { return Lower(text).find(kExecutable) != std::wstring::npos; }

// The text between the element's start and end tag on one line.
std::wstring ElementText(const std::wstring& line, const std::wstring& element) {
    const std::wstring open = L"<" + element + L">", close = L"</" + element + L">";
    const size_t start = line.find(open);
    if (start == std::wstring::npos) return std::wstring();
    const size_t from = start + open.size();
    const size_t end = line.find(close, from);
    return line.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
}

std::wstring Indent(const std::wstring& line) {
    const size_t open = line.find(L'<');
    return open == std::wstring::npos ? std::wstring() : line.substr(0, open);
}

// "\Corvale5\<name>": a task directly in the program's folder.
bool IsProgramTaskPath(const std::wstring& path) {
    const std::wstring prefix = std::wstring(L"\\") + kTaskFolder + L"\\";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
    return path.find(L'\\', prefix.size()) == std::wstring::npos;
}

std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(L'\n', start);
        std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

bool TaskCommandResult::Succeeded() const {
    if (!finished || exitCode != 0) return false;
    const size_t first = output.find_first_not_of(L" \t\r\n");
    return first == std::wstring::npos || output.compare(first, std::wcslen(kErrorText), kErrorText) != 0;
}

TaskCommandResult CmdWorkerTaskRunner::Run(const std::wstring& commandLine) {
    TaskCommandResult result;
    std::unique_ptr<WORKER::CmdWorker> worker;
    try {
        worker = std::make_unique<WORKER::CmdWorker>(commandLine);
        worker->exec();
        if (worker->StartError() != 0) {
            result.output = worker->GetOutput();
            return result;
        }
        const ULONGLONG start = GetTickCount64();
        bool done = false;
        while (!done) {
            done = worker->WaitDone(100);
            // Read while the child runs, so that a full pipe never stops it.
            result.output = worker->GetOutput();
            if (!done && GetTickCount64() - start > kCommandLimitMs) {
                CV_TRACE(L"CmdWorkerTaskRunner::Run", L"応答なし: " + commandLine);
                worker->Terminate();
                result.output = worker->GetOutput();
                return result;
            }
        }
        result.output = worker->GetOutput();
        DWORD code = 0;
        if (worker->GetExitCode(code)) {
            result.finished = true;
            result.exitCode = code;
        }
    } catch (...) {
        // The child (if any) is ended with the worker.
        worker.reset();
        result = TaskCommandResult{};
        result.output = kErrorText;
    }
    return result;
}

TaskManager::TaskManager() = default;

TaskManager::~TaskManager() {
    _pool.reset();
    for (Worker* worker : _workers) delete worker;
}

std::wstring TaskManager::TaskPath(const std::wstring& name) { return std::wstring(L"\\") + kTaskFolder + L"\\" + name; }

std::wstring TaskManager::TemporaryTaskFile() { return SYSTEM::ProgramFile(L"corvale5_tmp_task.xml"); }

std::wstring TaskManager::SchtasksPath() { return SYSTEM::FindSystemProgram(L"schtasks"); }

TaskCommandResult TaskManager::RunCommand(const std::wstring& arguments) {
    const std::wstring program = SchtasksPath();
    if (program.empty()) {
        CV_TRACE(L"TaskManager::RunCommand", L"schtasks.exeがありません。");
        TaskCommandResult missing;
        missing.output = kErrorText;
        return missing;
    }
    return TaskRunnerSlot::Current()->Run(L"\"" + program + L"\" " + arguments);
}

std::vector<std::wstring> TaskManager::SplitCsvLine(const std::wstring& line) {
    std::vector<std::wstring> fields;
    std::wstring field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const wchar_t c = line[i];
        if (quoted) {
            if (c == L'"') {
                if (i + 1 < line.size() && line[i + 1] == L'"') {
                    field += L'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == L'"') {
            quoted = true;
        } else if (c == L',') {
            fields.push_back(std::move(field));
            field.clear();
        } else if (c != L'\r') {
            field += c;
        }
    }
    fields.push_back(std::move(field));
    return fields;
}

std::wstring TaskManager::XmlEscape(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += L"&quot;"; break;
        case L'\'': out += L"&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::wstring TaskManager::XmlUnescape(const std::wstring& text) {
    static const std::pair<const wchar_t*, wchar_t> named[] = {
        {L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}};
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != L'&') {
            out += text[i++];
            continue;
        }
        bool replaced = false;
        for (const auto& [entity, c] : named) {
            const size_t length = std::wcslen(entity);
            if (text.compare(i, length, entity) == 0) {
                out += c;
                i += length;
                replaced = true;
                break;
            }
        }
        if (!replaced && i + 2 < text.size() && text[i + 1] == L'#') {
            const size_t semicolon = text.find(L';', i);
            if (semicolon != std::wstring::npos && semicolon - i <= 10) {
                const bool hex = text[i + 2] == L'x' || text[i + 2] == L'X';
                const std::wstring digits = text.substr(i + (hex ? 3 : 2), semicolon - i - (hex ? 3 : 2));
                wchar_t* end = nullptr;
                const unsigned long code = std::wcstoul(digits.c_str(), &end, hex ? 16 : 10);
                if (!digits.empty() && end && *end == L'\0' && code > 0 && code < 0x10000) {
                    out += static_cast<wchar_t>(code);
                    i = semicolon + 1;
                    replaced = true;
                }
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

std::vector<std::wstring> TaskManager::NewTaskXml(const std::wstring& author, const std::wstring& command,
                                                  const std::wstring& arguments) {
    return {
        L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>",
        L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">",
        L"<RegistrationInfo>",
        L"<Author>" + XmlEscape(author) + L"</Author>",
        L"</RegistrationInfo>",
        L"<Actions Context=\"Author\">",
        L"<Exec>",
        L"<Command>" + XmlEscape(command) + L"</Command>",
        L"<Arguments>" + XmlEscape(arguments) + L"</Arguments>",
        L"</Exec>",
        L"</Actions>",
        L"</Task>",
    };
}

std::wstring TaskManager::CommandText() {
    wchar_t path[1024] = {};
    GetModuleFileNameW(nullptr, path, 1024);
    return CommandText(path);
}

std::wstring TaskManager::CommandText(const std::wstring& programPath) {
    return programPath.find(L' ') == std::wstring::npos ? programPath : L"\"" + programPath + L"\"";
}

std::vector<std::wstring> TaskManager::FindTasks() {
    {
        CSLock hold(_lock);
        _found.clear();
    }
    const TaskCommandResult listing = RunCommand(L"/query /fo csv /v /nh");
    if (!listing.Succeeded()) {
        CV_TRACE(L"TaskManager::FindTasks", L"タスク一覧の取得に失敗: " + listing.output);
        return {};
    }
    std::vector<std::wstring> paths;
    for (const std::wstring& line : SplitLines(listing.output)) {
        const std::vector<std::wstring> fields = SplitCsvLine(line);
        if (fields.size() < 9) continue;
        const std::wstring& path = fields[1];
        // A task is listed once a trigger: each is looked at once.
        if (!IsProgramTaskPath(path) || std::find(paths.begin(), paths.end(), path) != paths.end()) continue;
        paths.push_back(path);
    }
    if (paths.empty()) return {};

    // One check, with its own schtasks run, a task: on the pool's threads.
    std::vector<std::unique_ptr<WORKER::FindTaskWorker>> workers;
    for (const auto& path : paths) workers.push_back(std::make_unique<WORKER::FindTaskWorker>(path, &_found, &_lock));
    _pool.reset();
    try {
        _pool = std::make_shared<SYSTEM::ThreadPool>(
            static_cast<unsigned>(std::min<size_t>(kSearchThreads, workers.size())));
    } catch (...) {
        CV_TRACE(L"TaskManager::FindTasks", L"スレッドプールの生成に失敗");
    }
    for (auto& worker : workers) {
        _workers.push_back(worker.get());
        if (_pool) {
            _pool->Push(worker.get());
        } else {
            worker->exec();
        }
    }
    for (auto& worker : workers) worker->Wait(INFINITE);
    _workers.clear();
    workers.clear();
    CSLock hold(_lock);
    return _found;
}

bool TaskManager::QueryTask(bool check, const std::wstring& path) {
    if (!IsProgramTaskPath(path)) return false;
    _lines.clear();
    _commandFolder.clear();
    const TaskCommandResult query = RunCommand(L"/query /xml /tn " + STRING::QuoteArgument(path));
    if (!query.Succeeded()) return false;

    std::vector<std::wstring> lines = SplitLines(query.output);
    // Whatever comes before the document (blank lines, a byte-order mark)
    // is dropped.
    auto first = std::find_if(lines.begin(), lines.end(), [](const std::wstring& line) { return !Tag(line).empty(); });
    if (first == lines.end() || Tag(*first).compare(0, 5, L"<?xml") != 0) return false;
    *first = first->substr(first->find(L'<'));
    lines.erase(lines.begin(), first);
    _lines = std::move(lines);
    if (!check) return true;

    const int action = _action_line();
    if (action < 0) {
        _lines.clear();
        return false;
    }
    std::wstring command = XmlUnescape(ElementText(Tag(_lines[static_cast<size_t>(action)]), L"Command"));
    const size_t program = Lower(command).find(kExecutable);
    std::wstring folder = command.substr(0, program);
    if (!folder.empty() && folder.front() == L'"') folder.erase(0, 1);
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    _commandFolder = folder;
    return true;
}

int TaskManager::_action_line() const {
    for (size_t i = 0; i < _lines.size(); ++i) {
        if (Tag(_lines[i]) != L"<Exec>") continue;
        size_t j = i + 1;
        for (; j < _lines.size(); ++j) {
            const std::wstring tag = Tag(_lines[j]);
            if (tag == L"</Exec>") break;
            if (tag.find(L"<Command>") != std::wstring::npos && NamesProgram(ElementText(tag, L"Command")))
                return static_cast<int>(j);
        }
        i = j;
    }
    return -1;
}

std::wstring TaskManager::GetArguments() const {
    const int action = _action_line();
    if (action < 0) return std::wstring();
    for (size_t j = static_cast<size_t>(action) + 1; j < _lines.size(); ++j) {
        const std::wstring tag = Tag(_lines[j]);
        if (tag == L"</Exec>") break;
        if (tag.compare(0, 11, L"<Arguments>") == 0) return XmlUnescape(ElementText(tag, L"Arguments"));
    }
    return std::wstring();
}

bool TaskManager::_write_temporary_file() const {
    SYSTEM::UniqueHandle file(CreateFileW(TemporaryTaskFile().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    // UTF-16LE with its byte-order mark, as the declaration says.
    std::wstring text(1, static_cast<wchar_t>(0xFEFF));
    for (size_t i = 0; i < _lines.size(); ++i) {
        if (i) text += L"\r\n";
        text += _lines[i];
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() * 2);
    for (wchar_t c : text) {
        bytes.push_back(static_cast<unsigned char>(c & 0xFF));
        bytes.push_back(static_cast<unsigned char>((c >> 8) & 0xFF));
    }
    DWORD written = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

int TaskManager::CreateTask(const LogmodeSettings& settings, const std::wstring& name) {
    const std::wstring path = TaskPath(name);
    _lines = NewTaskXml(AuthorName(), CommandText(), settings.BuildArguments());
    _lines.emplace_back();  // the last line ends in CR LF too
    const std::wstring file = TemporaryTaskFile();
    if (!_write_temporary_file()) {
        CV_TRACE(L"TaskManager::CreateTask", L"一時ファイルの作成に失敗: " + file);
        return 2;
    }
    TaskCommandResult created;
    {
        SYSTEM::ScopeExit remove([&file] { DeleteFileW(file.c_str()); });
        created = RunCommand(L"/create /xml " + STRING::QuoteArgument(file) + L" /tn " + STRING::QuoteArgument(path));
    }
    if (created.Succeeded()) return 0;
    CV_TRACE(L"TaskManager::CreateTask", L"タスク作成に失敗: " + created.output);
    if (created.output.find(kExistsText) != std::wstring::npos) return 1;
    // Another language's text: the task is there when its query finds it.
    TaskManager probe;
    return probe.QueryTask(false, path) ? 1 : 2;
}

bool TaskManager::UpdateTask(const LogmodeSettings& settings, const std::wstring& name) {
    const std::wstring path = TaskPath(name);
    if (!QueryTask(true, path)) return false;
    const size_t action = static_cast<size_t>(_action_line());
    const std::wstring arguments = L"<Arguments>" + XmlEscape(settings.BuildArguments()) + L"</Arguments>";
    bool replaced = false;
    for (size_t j = action + 1; j < _lines.size(); ++j) {
        const std::wstring tag = Tag(_lines[j]);
        if (tag == L"</Exec>") break;
        if (tag.compare(0, 11, L"<Arguments>") == 0 || tag.compare(0, 11, L"<Arguments/") == 0 ||
            tag.compare(0, 12, L"<Arguments /") == 0) {
            _lines[j] = Indent(_lines[j]) + arguments;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        _lines.insert(_lines.begin() + static_cast<std::ptrdiff_t>(action) + 1, Indent(_lines[action]) + arguments);

    const std::wstring file = TemporaryTaskFile();
    if (!_write_temporary_file()) {
        CV_TRACE(L"TaskManager::UpdateTask", L"一時ファイルの作成に失敗: " + file);
        return false;
    }
    SYSTEM::ScopeExit remove([&file] { DeleteFileW(file.c_str()); });
    const TaskCommandResult updated =
        RunCommand(L"/create /xml " + STRING::QuoteArgument(file) + L" /tn " + STRING::QuoteArgument(path) + L" /f");
    if (!updated.Succeeded()) CV_TRACE(L"TaskManager::UpdateTask", L"タスク更新に失敗: " + updated.output);
    return updated.Succeeded();
}

namespace WORKER {

FindTaskWorker::FindTaskWorker(std::wstring path, std::vector<std::wstring>* found, CriticalSection* lock)
    : _path(std::move(path)), _found(found), _lock(lock) {}

void FindTaskWorker::exec() {
    if (!_start()) return;
    try {
        _manager = std::make_shared<TaskManager>();
        if (_manager->QueryTask(true, _path)) {
            const std::wstring name = _path.substr(_path.rfind(L'\\') + 1);
            CSLock hold(*_lock);
            _found->push_back(name);
        }
    } catch (...) {
        CV_TRACE(L"WORKER::FindTaskWorker::exec", L"例外発生: " + _path);
    }
    SetDone();
}

}  // namespace WORKER
