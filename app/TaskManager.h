#pragma once
// The scheduled tasks of the program: tasks in the Task Scheduler folder
// "\Corvale5" whose action runs corvale5.exe. Everything goes through the
// system's schtasks program (full system-folder path), run by a runner that
// a test may replace: the tasks are listed (CSV), one task is read as task
// XML, a new task is created from a small XML document, and an existing
// task gets a new <Arguments> line with the rest of its XML kept as it was.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ServiceSlot.h"
#include "foundation/Synchronization.h"
#include "foundation/ThreadPool.h"
#include "foundation/Worker.h"

class LogmodeSettings;

// What one schtasks run gave.
struct TaskCommandResult {
    std::wstring output;
    // The child ran to its end and its exit code is known.
    bool finished = false;
    DWORD exitCode = 0;

    // Ended with exit code 0 and without an error text.
    bool Succeeded() const;
};

// Runs one command line to its end (command line in; output and exit code
// out). May be called from several threads at once.
class TaskCommandRunner {
public:
    virtual ~TaskCommandRunner() = default;
    virtual TaskCommandResult Run(const std::wstring& commandLine) = 0;
};
// Through WORKER::CmdWorker: a hidden child process whose output is polled.
class CmdWorkerTaskRunner : public TaskCommandRunner {
public:
    TaskCommandResult Run(const std::wstring& commandLine) override;
};
using TaskRunnerSlot = SYSTEM::ServiceSlot<TaskCommandRunner, CmdWorkerTaskRunner>;

class TaskManager {
public:
    TaskManager();
    ~TaskManager();
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // "\Corvale5\" + name.
    static std::wstring TaskPath(const std::wstring& name);
    // The file a task's XML is written to for schtasks: the program folder's
    // "corvale5_tmp_task.xml".
    static std::wstring TemporaryTaskFile();
    // The system's schtasks.exe; empty when the system folder has none.
    static std::wstring SchtasksPath();

    // Runs schtasks with the arguments; not started (a failure) without
    // the system's schtasks.
    TaskCommandResult RunCommand(const std::wstring& arguments);

    // The names of the program's tasks, in the order their checks ended;
    // empty when the listing fails.
    std::vector<std::wstring> FindTasks();
    // Reads the task of the path (only "\Corvale5\<name>") into the task
    // lines; with `check`, only a task whose action runs corvale5.exe is
    // taken, and its command folder is kept.
    bool QueryTask(bool check, const std::wstring& path);
    // The <Arguments> text of the stored task's action (unescaped).
    std::wstring GetArguments() const;
    // The folder of corvale5.exe in the stored task's action.
    const std::wstring& CommandFolder() const { return _commandFolder; }
    const std::vector<std::wstring>& TaskLines() const { return _lines; }

    // 0 created, 1 a task of that name exists, 2 failed.
    int CreateTask(const LogmodeSettings& settings, const std::wstring& name);
    // Writes the record's arguments into the existing task.
    bool UpdateTask(const LogmodeSettings& settings, const std::wstring& name);

    // The 12 lines of a new task's XML (without line ends).
    static std::vector<std::wstring> NewTaskXml(const std::wstring& author, const std::wstring& command,
                                                const std::wstring& arguments);
    // The name of the user for the task's author ("" when it cannot be read).
    static std::wstring AuthorName();
    // The program's own path, in double quotes when it holds a blank.
    static std::wstring CommandText();
    static std::wstring CommandText(const std::wstring& programPath);

    // The fields of a CSV line: quoted fields may hold commas and doubled
    // quotes.
    static std::vector<std::wstring> SplitCsvLine(const std::wstring& line);
    static std::wstring XmlEscape(const std::wstring& text);
    static std::wstring XmlUnescape(const std::wstring& text);

private:
    // Index of the task line with the <Command> of corvale5.exe inside an
    // <Exec> block; -1 when there is none.
    int _action_line() const;
    bool _write_temporary_file() const;

    std::shared_ptr<SYSTEM::ThreadPool> _pool;
    std::vector<Worker*> _workers;
    CriticalSection _lock;
    std::vector<std::wstring> _found;
    std::vector<std::wstring> _lines;
    std::wstring _commandFolder;

public:
    // For the search workers: the found-task list and its lock.
    std::vector<std::wstring>& FoundTasks() { return _found; }
    CriticalSection& FoundLock() { return _lock; }
};

namespace WORKER {

// Checks one listed task on a pool thread: a task of the program adds its
// name to the searching TaskManager's list.
class FindTaskWorker : public Worker_Base {
public:
    FindTaskWorker(std::wstring path, std::vector<std::wstring>* found, CriticalSection* lock);
    ~FindTaskWorker() override = default;
    void exec() override;

private:
    std::shared_ptr<TaskManager> _manager;
    std::wstring _path;
    std::vector<std::wstring>* _found;
    CriticalSection* _lock;
};

}  // namespace WORKER
