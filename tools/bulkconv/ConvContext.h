#pragma once
// One run of the bulk address conversion: the source file is read and its
// distinct address texts collected, each is looked up by its own job on a
// pool of lookup threads, and a copy of the source is written in which every
// address that has a name is replaced by it (one without a name stays). The
// copy goes to a temporary file beside the destination, which replaces the
// destination only when the whole copy has been written.
//
// The run reports to a progress sink: "読込中..." while reading, then the
// "%d/%d" counter of finished lookups and the bar (0 to the number of
// distinct addresses). Counts change under the run's lock; the sink is told
// outside it, without waiting for its window.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Progress.h"
#include "foundation/Synchronization.h"

namespace SYSTEM {
class ThreadPool;
}

namespace BULKCONV {

enum class Outcome {
    Written,            // the destination holds the copy
    NoAddress,          // the source holds no address: nothing written
    SourceFailed,       // the source could not be opened or read
    DestinationFailed,  // the copy could not be created, written or moved
    SameFile,           // source and destination are one file
    Cancelled,          // nothing written
    LookupFailed,       // no lookup thread could be had
};

// The message a window shows for an outcome ("" for Written and Cancelled).
std::wstring OutcomeMessage(Outcome outcome);

// True when both paths name one existing file (another letter case, a
// relative path, a link): compared by volume and file index.
bool IsSameFile(const std::wstring& first, const std::wstring& second);

}  // namespace BULKCONV

class ConvContext {
public:
    static constexpr unsigned kThreads = 256;

    // `codePage`: the code page of the source's bytes and of the names
    // written (the ANSI code page). `timeoutMs`: each lookup's time-out.
    ConvContext(std::wstring source, std::wstring destination, std::shared_ptr<PROGRESS::Sink> sink,
                unsigned threads = kThreads, UINT codePage = CP_ACP, DWORD timeoutMs = 3000);
    ~ConvContext();
    ConvContext(const ConvContext&) = delete;
    ConvContext& operator=(const ConvContext&) = delete;

    // The whole run on the calling thread.
    BULKCONV::Outcome Run();
    // From any thread: queued lookups are dropped, running ones stopped,
    // nothing more is posted and nothing is written.
    void Cancel();
    bool IsCancelled() const { return _cancel.load(); }

    // The steps of Run. ReadSource: false when the source cannot be read.
    // LookUp: Written when every lookup has ended (or was cancelled).
    bool ReadSource();
    BULKCONV::Outcome LookUp();
    BULKCONV::Outcome WriteDest();

    // The result of the lookup of Addresses()[index] (an empty name: none
    // found); from the lookup jobs, each index once.
    void Record(size_t index, const std::wstring& name);

    int Done() const { return _done.load(); }
    int Total() const { return _total.load(); }
    // The distinct address texts of the source, in file order (after
    // ReadSource).
    const std::vector<std::string>& Addresses() const { return _addresses; }

private:
    // An address found by the read: where it stands in its line and which
    // of the distinct texts it is. The write copies the lines with these
    // places and does not scan again.
    struct Match {
        uint32_t offset;
        uint32_t length;
        uint32_t address;
    };

    void _show_counter();
    std::shared_ptr<PROGRESS::Bar> _bar() const;

    // Names in the code page, by address index: each lookup job writes its
    // own entry, the write reads them once every job has ended.
    std::vector<std::string> _names;
    std::vector<Match> _matches;
    // For each line read, the end of its matches in _matches.
    std::vector<uint32_t> _line_ends;
    std::atomic<int> _done{0};
    // When the counter was last shown: the jobs show it at most every
    // kCounterMs, the end of the lookups shows the last count.
    std::atomic<ULONGLONG> _shown_at{0};
    std::atomic<int> _total{0};
    std::atomic<bool> _cancel{false};
    CriticalSection _pool_lock;  // _pool while a Cancel may reach it
    std::unique_ptr<SYSTEM::ThreadPool> _pool;
    std::vector<std::string> _addresses;
    std::shared_ptr<PROGRESS::Sink> _sink;
    const std::wstring _source;
    const std::wstring _destination;
    const unsigned _threads;
    const UINT _code_page;
    const DWORD _timeout;
};
