#include "results/ResultListWorkers.h"

#include <algorithm>
#include <list>
#include <optional>
#include <thread>

#include "foundation/ConstantTables.h"
#include "foundation/Synchronization.h"
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "net/ValueValidator.h"
#include "net/IPAddrConverter.h"
#include "results/StoreConnection.h"

namespace {

const wchar_t* const kLoadFailed = L"検索結果一覧の読み込みに失敗しました。";
const wchar_t* const kLoaded = L"検索結果一覧を読み込みました。";
const wchar_t* const kSaved = L"検索結果一覧を保存しました。";
const wchar_t* const kWriteFailed = L"ファイルの書込みに失敗しました。";
const wchar_t* const kCreateFailed = L"ファイルの作成に失敗しました。";
constexpr int kRowsPerInsert = 501;

// Threads of the running saves and loads. A finished one is joined the next
// time a worker starts (its thread has nothing left to do then), so the
// caller never waits for a worker that is still busy. A list that goes away
// first cancels the workers on it and waits for their end.
class FileWorkerThreads {
public:
    ~FileWorkerThreads() {
        CancelAll();
        WaitAll();
    }
    void Start(std::shared_ptr<WORKER::ResultListFileWorker> worker) {
        CSLock lock(_lock);
        _reap();
        _running.push_back({std::thread([worker] { worker->exec(); }), worker});
    }
    size_t Count() {
        CSLock lock(_lock);
        _reap();
        return _running.size();
    }
    void CancelAll() {
        CSLock lock(_lock);
        for (auto& r : _running) r.worker->Cancel();
    }
    void WaitAll() { _wait(_take([](const Running&) { return true; })); }
    void Release(const RESULTLIST::SearchResultList* list) {
        std::list<Running> gone = _take([list](const Running& r) { return r.worker->List() == list; });
        for (auto& r : gone) r.worker->Cancel();
        _wait(gone);
    }

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<WORKER::ResultListFileWorker> worker;
    };
    template <class Pred>
    std::list<Running> _take(Pred pred) {
        std::list<Running> taken;
        CSLock lock(_lock);
        for (auto it = _running.begin(); it != _running.end();) {
            auto next = std::next(it);
            if (pred(*it)) taken.splice(taken.end(), _running, it);
            it = next;
        }
        return taken;
    }
    // The done event comes last in a worker's run: the join after it is
    // over at once.
    static void _wait(std::list<Running>& all) {
        for (auto& r : all) {
            // A worker may be sending to a window of this thread (a load
            // sets the list view's columns) when this thread waits.
            SYSTEM::WaitServingSentMessages(r.worker->DoneEvent());
            if (r.thread.joinable()) r.thread.join();
        }
    }
    static void _wait(std::list<Running>&& all) { _wait(all); }
    void _reap() {
        for (auto it = _running.begin(); it != _running.end();) {
            if (it->worker->IsDone()) {
                it->thread.join();
                it = _running.erase(it);
            } else {
                ++it;
            }
        }
    }
    CriticalSection _lock;
    std::list<Running> _running;
};

FileWorkerThreads& Threads() {
    static FileWorkerThreads threads;
    return threads;
}

void ShowError(const std::wstring& text, std::wstring* error) {
    if (error) *error = text;
}

std::string ColumnKey(const RESULTLIST::SearchResultList& list, int column) {
    if (list.mode != RESULTLIST::FIND_ROUTE) return RESULTLIST::HostColumnKey(column);
    switch (column) {
        case 0: return "NO";
        case 1: return list.ipType == RESULTLIST::IPTYPE_V6 ? "IPV6" : "IPV4";
        case 2: return "NET";
        case 3: return "TIME";
        default: return "";
    }
}

}  // namespace

namespace WORKER {

ResultListFileWorker::ResultListFileWorker(RESULTLIST::SearchResultList* list, RESULTLIST::ResultListOptions options)
    : _list(list), _options(std::move(options)), _db(SYSTEM::SqliteDb::Instance(L"")) {
    _format.delimiters = _options.delimiters;
    _format.quote = _options.quote;
    _format.collapse = _options.collapse;
}

void ResultListFileWorker::Cancel() {
    _stop = true;
    Worker_Base::Cancel();
}

void ResultListFileWorker::_finish(bool ok, const std::wstring& message, UINT icon) {
    _ok = ok;
    _message = message;
    _icon = icon;
    if (_options.finished) {
        try {
            _options.finished(*this);
        } catch (...) {
        }
    }
}

// ---- save ----

ResultSaveWorker::ResultSaveWorker(RESULTLIST::SearchResultList* list, RESULTLIST::ResultListOptions options,
                                   std::wstring target, std::wstring temp, bool append)
    : ResultListFileWorker(list, std::move(options)), _target(std::move(target)), _temp(std::move(temp)),
      _append(append) {}

ResultSaveWorker::~ResultSaveWorker() {
    if (!_temp.empty()) DeleteFileW(_temp.c_str());
}

void ResultSaveWorker::exec() {
    if (!_start()) {
        // Cancelled before it began: reported all the same, so that the
        // caller's waiting state ends.
        DeleteFileW(_temp.c_str());
        _cancelled = true;
        _finish(false, kWriteFailed, MB_ICONERROR);
        return;
    }
    WriteResult result = WRITE_FAILED;
    // The file is to hold every row written to the list: the writes still
    // on their way are applied first, and one that failed fails the save
    // (the window may have shown a cell that the store does not hold).
    std::wstring lost;
    if (!_list->SettleWrites(&lost)) {
        CV_TRACE(L"WORKER::ResultSaveWorker::exec", L"検索結果の書き込みに失敗した行があります。 " + lost);
        result = DATABASE_FAILED;
    } else {
        try {
            if (_append && GetFileAttributesW(_target.c_str()) != INVALID_FILE_ATTRIBUTES)
                CopyFileW(_target.c_str(), _temp.c_str(), FALSE);
            SYSTEM::UniqueHandle file(CreateFileW(_temp.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file.get() != INVALID_HANDLE_VALUE && file.get() != nullptr) {
                SetFilePointer(file.get(), 0, nullptr, FILE_END);
                result = _writeList(file.get());
            }
        } catch (...) {
            result = WRITE_FAILED;
        }
    }
    bool ok = false;
    // The target may be held open for a moment (another save checking it, a
    // virus scanner): the replacement is tried again for a while.
    for (int attempt = 0; result == WRITE_OK && !ok && attempt < 40; ++attempt) {
        ok = MoveFileExW(_temp.c_str(), _target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        if (!ok) Sleep(50);
    }
    if (ok) {
        _temp.clear();
    } else {
        DeleteFileW(_temp.c_str());
        _cancelled = result == CANCELLED;
        CV_TRACE(L"WORKER::ResultSaveWorker::exec", L"save failed: " + _target);
    }
    _finish(ok, ok ? kSaved : kWriteFailed, ok ? MB_ICONINFORMATION : MB_ICONERROR);
    SetDone();
}

ResultSaveWorker::WriteResult ResultSaveWorker::_writeList(HANDLE file) {
    const std::string delimiter = _format.delimiters.empty() ? std::string("\t") : _format.delimiters.front();
    // Keys and cells that hold the delimiter or a line break are kept whole
    // by a quote: without one chosen, every field gets the double quotation
    // mark (the single one when that is the delimiter). The list is written
    // without quotes while its fields are checked; the rare list that needs
    // them is written once more, over the first attempt.
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, &start, FILE_CURRENT)) return WRITE_FAILED;
    WriteResult result = _writeRows(file, delimiter, _format.quote);
    if (result != QUOTE_NEEDED) return result;
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) return WRITE_FAILED;
    return _writeRows(file, delimiter, std::string(1, delimiter == "\"" ? '\'' : '"'));
}

ResultSaveWorker::WriteResult ResultSaveWorker::_writeRows(HANDLE file, const std::string& delimiter,
                                                           const std::string& quote) {
    const std::vector<int> shown = _list->GetShownColumns();

    std::string buffer;
    bool writeFailed = false;
    auto flush = [&](bool always) {
        if (buffer.empty() || (!always && buffer.size() < 65536)) return;
        DWORD written = 0;
        if (!WriteFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &written, nullptr) ||
            written != buffer.size())
            writeFailed = true;
        buffer.clear();
    };
    buffer += RESULTLIST::HeaderLine(_list->mode);
    buffer += "\r\n";
    std::vector<std::string> fields;
    std::vector<int> addressKind;
    for (int column : shown) {
        const std::string key = ColumnKey(*_list, column);
        // A key is a field like any other: one that holds the delimiter (a
        // letter or a digit chosen as "other") needs the quote too.
        if (quote.empty() && RESULTLIST::NeedsQuote(key, delimiter)) return QUOTE_NEEDED;
        fields.push_back(RESULTLIST::QuoteField(key, quote));
        addressKind.push_back(key == "IPV4" ? 0 : key == "IPV6" ? 1 : -1);
    }
    buffer += RESULTLIST::JoinFields(fields, delimiter) + "\r\n";
    const bool zeroPad = _list->zeroPad;
    bool cancelled = false;
    bool quoteNeeded = false;
    // Made once and reused for every cell: a list has tens of thousands of
    // rows.
    std::wstring padded;
    std::string field;
    const bool queried = _list->ForEachRowInOrder([&](const std::vector<std::wstring>& texts) {
        for (size_t i = 0; i < texts.size(); ++i) {
            const std::wstring* text = &texts[i];
            if (addressKind[i] >= 0 && !text->empty() && text->size() < 1024) {
                padded = *text;
                RESULTLIST::FormatAddressList(addressKind[i], padded, zeroPad);
                text = &padded;
            }
            // The cell is checked as it is written (an address padded).
            STRING::WideToMultiByte(*text, CP_ACP, field);
            if (quote.empty() && RESULTLIST::NeedsQuote(field, delimiter)) {
                quoteNeeded = true;
                return false;
            }
            if (i) buffer += delimiter;
            RESULTLIST::AppendQuotedField(buffer, field, quote);
        }
        buffer += "\r\n";
        flush(false);
        if (_cancelRequested()) cancelled = true;
        return !writeFailed && !cancelled;
    });
    if (quoteNeeded) return QUOTE_NEEDED;
    // What a failed query or a failed write leaves in the file goes with
    // the file: the caller writes into a copy that replaces the target
    // only when the whole list is in it.
    if (!queried) return DATABASE_FAILED;
    flush(true);
    if (cancelled) return CANCELLED;
    if (writeFailed) return WRITE_FAILED;
    return WRITE_OK;
}

// ---- load ----

ResultLoadWorker::ResultLoadWorker(RESULTLIST::SearchResultList* list, RESULTLIST::ResultListOptions options,
                                   std::FILE* stream)
    : ResultListFileWorker(list, std::move(options)), _stream(stream) {
    _filePos.fill(-1);
}

ResultLoadWorker::~ResultLoadWorker() {
    if (_stream) std::fclose(_stream);
}

void ResultLoadWorker::exec() {
    if (!_start()) {
        _cancelled = true;
        _finish(false, kLoadFailed, MB_ICONERROR);
        return;
    }
    bool ok = false;
    {
        CSLock view = _list->HoldView();
        _list->compareFlag = false;
        _list->compareBoundary = 0;
    }
    _list->zeroPad = false;
    try {
        if (_readHeader()) {
            if (_db->Begin()) {
                bool rows = false;
                try {
                    rows = _readRows();
                } catch (...) {
                    rows = false;
                }
                ok = rows && _db->Commit();
                if (!ok) {
                    _db->Rollback();
                    _db->End();
                }
                _list->Touch();
            } else {
                CV_TRACE(L"WORKER::ResultLoadWorker::exec", _db->GetError());
            }
        }
    } catch (...) {
        ok = false;
    }
    std::fclose(_stream);
    _stream = nullptr;
    if (ok) {
        int column = 0;
        if (_list->mode != RESULTLIST::FIND_ROUTE) {
            const int v4 = _list->positions[static_cast<int>(DispItemID::IPV4)];
            const int v6 = _list->positions[static_cast<int>(DispItemID::IPV6)];
            if (v6 == -1) column = static_cast<int>(DispItemID::IPV4);
            else if (v4 == -1) column = static_cast<int>(DispItemID::IPV6);
            else column = v4 < v6 ? static_cast<int>(DispItemID::IPV4) : static_cast<int>(DispItemID::IPV6);
        }
        _sortColumn = column;
        CSLock view = _list->HoldView();
        _list->sortDirections[column] = 1;
    } else {
        _list->ClearListView();
    }
    _finish(ok, ok ? kLoaded : kLoadFailed, ok ? MB_ICONINFORMATION : MB_ICONERROR);
    SetDone();
}

bool ResultLoadWorker::_readHeader() {
    _list->ipType = RESULTLIST::IPTYPE_NONE;
    std::string line;
    if (!RESULTLIST::ReadLine(_stream, line)) return false;
    const int mode = line == "# Route Search Result" ? RESULTLIST::FIND_ROUTE : RESULTLIST::FIND_PING;
    _list->mode = mode;
    if (!RESULTLIST::ReadLine(_stream, line)) return false;
    // A file saved without a quote whose cells held the delimiter or a line
    // break was quoted throughout, key line included (keys never begin with
    // a quotation mark).
    if (_format.quote.empty() && !line.empty() && (line[0] == '"' || line[0] == '\'')) _format.quote.assign(1, line[0]);
    return _readKeys(line);
}

bool ResultLoadWorker::_readKeys(const std::string& line) {
    std::vector<std::string> fields;
    if (!RESULTLIST::SplitLine(line, _format, fields) || fields.empty()) return false;
    _filePos.fill(-1);
    const bool route = _list->mode == RESULTLIST::FIND_ROUTE;
    int ipType = RESULTLIST::IPTYPE_NONE;
    for (size_t p = 0; p < fields.size(); ++p) {
        int column = -1;
        if (route) {
            const std::string& key = fields[p];
            if (key == "NO") column = 0;
            else if (key == "IPV4") column = 1, ipType = RESULTLIST::IPTYPE_V4;
            else if (key == "IPV6") column = 1, ipType = RESULTLIST::IPTYPE_V6;
            else if (key == "NET") column = 2;
            else if (key == "TIME") column = 3;
        } else {
            const auto& keys = TABLE::ResultColumnKeys();
            auto it = std::find(keys.begin(), keys.end(), fields[p]);
            if (it != keys.end()) column = static_cast<int>(it - keys.begin());
        }
        if (column < 0 || _filePos[column] != -1) return false;
        _filePos[column] = static_cast<int>(p);
    }
    if (route) {
        for (int c = 0; c < RESULTLIST::kRouteColumns; ++c)
            if (_filePos[c] == -1) return false;
        _list->ipType = ipType;
    }
    return _list->InitColumns(_filePos, RESULTLIST::DispItemTitles());
}

bool ResultLoadWorker::_readRows() {
    const int mode = _list->mode;
    const int count = RESULTLIST::ColumnCount(mode);
    int n = 0;
    std::vector<int> columns;
    std::wstring head = L"INSERT INTO search_result ( handle ,lparam";
    int perRow = 2;
    for (int c = 0; c < count; ++c) {
        if (_filePos[c] < 0) continue;
        columns.push_back(c);
        n = std::max(n, _filePos[c] + 1);
        const std::wstring name = _list->SqlColumn(c, false);
        const std::wstring sort = _list->SqlColumn(c, true);
        head += L" ," + name;
        ++perRow;
        if (sort != name) {
            head += L" ," + sort;
            ++perRow;
        }
    }
    head += L" ) VALUES ";
    std::wstring rowMarks = L"(";
    for (int i = 0; i < perRow; ++i) rowMarks += i ? L",?" : L"?";
    rowMarks += L")";
    auto statementFor = [&](int rows) {
        std::wstring sql = head;
        for (int r = 0; r < rows; ++r) sql += (r ? L"," : L"") + rowMarks;
        return sql;
    };
    std::unique_ptr<SYSTEM::SqliteDb::Statement> full;
    auto run = [&](const std::vector<SYSTEM::SqlValue>& rowValues, int rows) {
        bool ok;
        if (rows == kRowsPerInsert) {
            if (!full) full = _db->Prepare(statementFor(kRowsPerInsert));
            ok = full && full->Run(rowValues);
        } else {
            ok = _db->Execute(statementFor(rows), rowValues);
        }
        if (!ok) {
            CV_TRACE(L"WORKER::ResultLoadWorker::_readRows", _db->GetError() + L" " + _db->GetDetail());
            throw RESULTLIST::AppErrorCode::DatabaseFailed;
        }
    };
    // A large file is inserted with a large page cache. The cache goes back
    // to its size before the last full batch: that batch needs new pages,
    // which writes the earlier ones out to the database file, so the pages
    // of the load do not stay dirty in memory (every later commit would go
    // over them). The batch inserted last is therefore held back.
    std::optional<RESULTLIST::LargePageCache> cache;
    std::vector<SYSTEM::SqlValue> values, held;
    int batch = 0, heldRows = 0;
    auto flush = [&] {
        if (heldRows > 0) {
            if (!cache) cache.emplace(_db);
            run(held, heldRows);
        }
        held.swap(values);
        heldRows = batch;
        values.clear();
        batch = 0;
    };
    auto finish = [&] {
        cache.reset();
        if (heldRows > 0) run(held, heldRows);
        if (batch > 0) run(values, batch);
        heldRows = batch = 0;
    };

    const long long handle = _list->Handle();
    const int base = _list->GetMaxLParam() + 1;
    int inserted = 0;
    bool padDecided = false;
    std::string line;
    std::vector<std::string> fields;
    std::vector<std::wstring> texts(count);
    bool closed = true;
    while (RESULTLIST::ReadFields(_stream, _format, line, fields, closed)) {
        if (_cancelRequested()) {
            _cancelled = true;
            return false;
        }
        if (line.empty()) continue;
        if (!closed) return false;
        if (fields.size() > static_cast<size_t>(n)) continue;
        fields.resize(n);
        bool good = true;
        for (int c : columns) {
            texts[c] = STRING::FromAnsi(fields[_filePos[c]]);
            int kind = 0;
            if (!VALID::ValueValidator::ValidateColItem(texts[c], c, mode, kind)) {
                good = false;
                break;
            }
        }
        if (!good || columns.empty()) continue;
        values.push_back(handle);
        values.push_back(static_cast<long long>(base + inserted));
        for (int c : columns) {
            const std::wstring name = _list->SqlColumn(c, false);
            const std::wstring& text = texts[c];
            if (name == L"resno") {
                values.push_back(text.empty() ? SYSTEM::SqlValue(text)
                                              : SYSTEM::SqlValue(RESULTLIST::SearchResultList::LeadingNumber(text)));
            } else {
                values.push_back(text);
            }
            if (name == L"ipv4" || name == L"ipv6") {
                values.push_back(name == L"ipv4" ? RESULTLIST::SearchResultList::Ipv4SortValue(text)
                                                 : RESULTLIST::SearchResultList::Ipv6SortValue(text));
                if (!padDecided && !text.empty()) {
                    const std::wstring first = text.substr(0, text.find(L','));
                    IP::IPAddr addr(first, IP::PAD_NONE);
                    _list->zeroPad = addr.IsValid() && first == addr.ToPaddedText(IP::PAD_ZERO);
                    padDecided = true;
                }
            } else if (name == L"restime") {
                values.push_back(RESULTLIST::SearchResultList::LeadingNumber(text));
            }
        }
        ++inserted;
        if (++batch == kRowsPerInsert) flush();
    }
    finish();
    return inserted > 0;
}

}  // namespace WORKER

namespace RESULTLIST {

bool SaveResultList(SearchResultList* list, const ResultListOptions& options, const std::wstring& path, bool append,
                    std::wstring* error) {
    if (!list || path.empty()) {
        ShowError(kCreateFailed, error);
        return false;
    }
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // A read-only or locked target is refused before anything starts.
        SYSTEM::UniqueHandle probe(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (probe.get() == INVALID_HANDLE_VALUE || probe.get() == nullptr) {
            ShowError(kCreateFailed, error);
            return false;
        }
    }
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash + 1);
    wchar_t temp[MAX_PATH + 1] = {};
    if (!GetTempFileNameW(folder.c_str(), L"cvl", 0, temp)) {
        ShowError(kCreateFailed, error);
        return false;
    }
    Threads().Start(std::make_shared<WORKER::ResultSaveWorker>(list, options, path, temp, append));
    return true;
}

bool LoadResultList(SearchResultList* list, const ResultListOptions& options, const std::wstring& path,
                    std::wstring* error) {
    std::FILE* stream = nullptr;
    if (!list || _wfopen_s(&stream, path.c_str(), L"rb") != 0 || !stream) {
        ShowError(kLoadFailed, error);
        return false;
    }
    Threads().Start(std::make_shared<WORKER::ResultLoadWorker>(list, options, stream));
    return true;
}

size_t RunningFileWorkers() { return Threads().Count(); }
void ReleaseListWorkers(const SearchResultList* list) { Threads().Release(list); }
void CancelFileWorkers() { Threads().CancelAll(); }
void WaitFileWorkers() { Threads().WaitAll(); }

}  // namespace RESULTLIST
