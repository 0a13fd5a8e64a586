#pragma once
// Saving a result list to a file and loading a file into a new list, each on
// a thread of its own. The workers never touch a window: what the window
// shows before and after comes from the caller's thread (the finished
// callback is called on the worker's thread; a window posts it to itself).

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Worker.h"
#include "results/ResultListFile.h"
#include "results/SearchResultList.h"

namespace WORKER {
class ResultListFileWorker;
}

namespace RESULTLIST {

struct ResultListOptions {
    std::vector<std::string> delimiters{"\t"};
    bool collapse = false;
    std::string quote;
    // Called on the worker's thread when the work has ended (before the
    // worker reports done).
    std::function<void(WORKER::ResultListFileWorker&)> finished;
};

}  // namespace RESULTLIST

namespace WORKER {

class ResultListFileWorker : public Worker_Base {
public:
    ResultListFileWorker(RESULTLIST::SearchResultList* list, RESULTLIST::ResultListOptions options);
    bool Succeeded() const { return _ok; }
    bool WasCancelled() const { return _cancelled; }
    const std::wstring& Message() const { return _message; }
    UINT Icon() const { return _icon; }
    RESULTLIST::SearchResultList* List() const { return _list; }
    // Also stops a running save or load at its next row.
    void Cancel() override;


protected:
    void _finish(bool ok, const std::wstring& message, UINT icon);
    // Read once per row: an event wait there would cost a server call.
    bool _cancelRequested() const { return _stop.load(std::memory_order_relaxed); }
    std::atomic<bool> _stop{false};
    RESULTLIST::SearchResultList* _list;
    RESULTLIST::ResultListOptions _options;
    RESULTLIST::ListFileFormat _format;
    SYSTEM::SqliteDb* _db;
    bool _ok = false;
    bool _cancelled = false;
    std::wstring _message;
    UINT _icon = MB_ICONINFORMATION;
};

// Writes the list into a temporary file beside the target and puts it in the
// target's place only when everything was written; on failure or cancel the
// target stays as it was.
class ResultSaveWorker : public ResultListFileWorker {
public:
    // `temp` is an existing empty file in the target's folder (it becomes the
    // target); with `append` the target's content is kept in front.
    ResultSaveWorker(RESULTLIST::SearchResultList* list, RESULTLIST::ResultListOptions options, std::wstring target,
                     std::wstring temp, bool append);
    ~ResultSaveWorker() override;
    void exec() override;

private:
    enum WriteResult { WRITE_OK, WRITE_FAILED, DATABASE_FAILED, CANCELLED, QUOTE_NEEDED };
    WriteResult _writeList(HANDLE file);
    // One attempt: QUOTE_NEEDED (nothing more written) when `quote` is empty
    // and a cell needs one.
    WriteResult _writeRows(HANDLE file, const std::string& delimiter, const std::string& quote);
    std::wstring _target;
    std::wstring _temp;
    bool _append;
};

class ResultLoadWorker : public ResultListFileWorker {
public:
    ResultLoadWorker(RESULTLIST::SearchResultList* list, RESULTLIST::ResultListOptions options, std::FILE* stream);
    ~ResultLoadWorker() override;
    void exec() override;
    // The column the loaded list is sorted by (its direction set ascending).
    int SortColumn() const { return _sortColumn; }

private:
    bool _readHeader();
    bool _readKeys(const std::string& line);
    bool _readRows();
    std::FILE* _stream;
    // Field index in the file of each column, -1 when absent.
    std::array<int, RESULTLIST::kHostColumns> _filePos;
    int _sortColumn = 0;
};

}  // namespace WORKER

namespace RESULTLIST {

// Starts a save on a thread of its own and returns at once. False, with the
// message in `error`, when the target or its temporary file cannot be
// created (the caller shows it).
bool SaveResultList(SearchResultList* list, const ResultListOptions& options, const std::wstring& path, bool append,
                    std::wstring* error = nullptr);
// Starts loading a file into an empty list; false when it cannot be opened.
bool LoadResultList(SearchResultList* list, const ResultListOptions& options, const std::wstring& path,
                    std::wstring* error = nullptr);
// The workers started and not yet reaped; never blocks the caller.
size_t RunningFileWorkers();
// Cancels every running save or load, and waits for them (program end).
void CancelFileWorkers();
// Waits for every save and load started (handling the messages sent to
// the calling thread meanwhile).
void WaitFileWorkers();
// Cancels the saves and loads of a list that is going away and waits for
// their end, handling the messages sent to the calling thread meanwhile.
void ReleaseListWorkers(const SearchResultList* list);

}  // namespace RESULTLIST
