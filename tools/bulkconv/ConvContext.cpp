#include "tools/bulkconv/ConvContext.h"

#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <string_view>

#include "foundation/ScopeExit.h"
#include "foundation/StringUtil.h"
#include "foundation/ThreadPool.h"
#include "foundation/Trace.h"
#include "foundation/UniqueHandle.h"
#include "tools/bulkconv/AddressScan.h"
#include "tools/bulkconv/BulkConvWorker.h"

namespace BULKCONV {

namespace {

const wchar_t* const kName = L"ConvContext::Run";
constexpr size_t kStreamBuffer = 1 << 20;
// The counter and the bar are shown at most this often while lookups end.
constexpr ULONGLONG kCounterMs = 50;

// Reads the lines of a file in blocks: "\n" ends a line, a "\r" before it
// is no part of it, a last line without line end still counts. A line is
// a view into the reader's buffer, valid until the next call; the buffer
// grows for a line longer than itself.
class LineReader {
public:
    explicit LineReader(const std::wstring& path) : _buffer(kStreamBuffer) {
        _stream.open(std::filesystem::path(path), std::ios::binary);
    }
    bool IsOpen() const { return _stream.is_open(); }
    bool Next(std::string_view& line) {
        for (;;) {
            const char* begin = _buffer.data() + _begin;
            const size_t left = _end - _begin;
            if (const void* found = left ? std::memchr(begin, '\n', left) : nullptr) {
                const size_t length = static_cast<size_t>(static_cast<const char*>(found) - begin);
                _begin += length + 1;
                line = _cut(begin, length);
                return true;
            }
            if (_ended) {
                if (!left) return false;
                _begin = _end;
                line = _cut(begin, left);
                return true;
            }
            std::memmove(_buffer.data(), begin, left);
            _begin = 0;
            _end = left;
            if (_end == _buffer.size()) _buffer.resize(_buffer.size() * 2);
            _stream.read(_buffer.data() + _end, static_cast<std::streamsize>(_buffer.size() - _end));
            _end += static_cast<size_t>(_stream.gcount());
            if (!_stream) {
                _ended = true;
                _failed = _stream.bad();
            }
        }
    }
    // The file was read to its end without an error.
    bool Ended() const { return _ended && !_failed && _begin == _end; }

private:
    static std::string_view _cut(const char* begin, size_t length) {
        if (length && begin[length - 1] == '\r') --length;
        return std::string_view(begin, length);
    }

    std::vector<char> _buffer;
    size_t _begin = 0;
    size_t _end = 0;
    bool _ended = false;
    bool _failed = false;
    std::ifstream _stream;
};

// The distinct address texts of a file and their indexes: an open table of
// indexes into the list of texts, which keeps the texts themselves (no
// allocation per text beyond its own string).
class TextIndex {
public:
    explicit TextIndex(std::vector<std::string>& texts) : _texts(texts), _slots(1024, kEmpty) {}
    // The index of `text`, added at the end of the list when new.
    uint32_t Add(std::string_view text) {
        if ((_texts.size() + 1) * 2 > _slots.size()) _grow();
        size_t slot = std::hash<std::string_view>()(text) & (_slots.size() - 1);
        while (_slots[slot] != kEmpty) {
            if (_texts[_slots[slot]] == text) return _slots[slot];
            slot = (slot + 1) & (_slots.size() - 1);
        }
        _slots[slot] = static_cast<uint32_t>(_texts.size());
        _texts.emplace_back(text);
        return _slots[slot];
    }

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    void _grow() {
        std::vector<uint32_t> slots(_slots.size() * 2, kEmpty);
        for (uint32_t index : _slots) {
            if (index == kEmpty) continue;
            size_t slot = std::hash<std::string_view>()(_texts[index]) & (slots.size() - 1);
            while (slots[slot] != kEmpty) slot = (slot + 1) & (slots.size() - 1);
            slots[slot] = index;
        }
        _slots.swap(slots);
    }

    std::vector<std::string>& _texts;
    std::vector<uint32_t> _slots;
};

}  // namespace

std::wstring OutcomeMessage(Outcome outcome) {
    switch (outcome) {
    case Outcome::NoAddress: return L"変換元ファイルにIPアドレスが見つかりませんでした。";
    case Outcome::SourceFailed: return L"ファイルのオープンに失敗しました。";
    case Outcome::DestinationFailed: return L"ファイルの作成に失敗しました。";
    case Outcome::SameFile: return L"変換元ファイルを変換先ファイルには指定できません。";
    case Outcome::LookupFailed: return L"名前解決のスレッドを作成できませんでした。";
    default: return L"";
    }
}

bool IsSameFile(const std::wstring& first, const std::wstring& second) {
    auto identity = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
        SYSTEM::UniqueHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!file) return false;
        return GetFileInformationByHandle(file.get(), &info) != FALSE;
    };
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    if (!identity(first, a) || !identity(second, b)) return false;
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace BULKCONV

using BULKCONV::LineReader;
using BULKCONV::TextIndex;
using BULKCONV::Outcome;
using BULKCONV::kName;
using BULKCONV::kStreamBuffer;
using BULKCONV::kCounterMs;

ConvContext::ConvContext(std::wstring source, std::wstring destination, std::shared_ptr<PROGRESS::Sink> sink,
                         unsigned threads, UINT codePage, DWORD timeoutMs)
    : _sink(sink ? std::move(sink) : std::make_shared<PROGRESS::QuietSink>()),
      _source(std::move(source)),
      _destination(std::move(destination)),
      _threads(threads ? threads : 1),
      _code_page(codePage),
      _timeout(timeoutMs) {}

ConvContext::~ConvContext() = default;

std::shared_ptr<PROGRESS::Bar> ConvContext::_bar() const {
    auto bar = _sink->Upper();
    return bar ? bar : std::make_shared<PROGRESS::NullProgress>();
}

void ConvContext::Cancel() {
    _cancel = true;
    CSLock lock(_pool_lock);
    if (_pool) _pool->CancelAll();
}

Outcome ConvContext::Run() {
    CV_TRACE(kName, L"IPアドレス一括変換開始");
    SYSTEM::ScopeExit end([] { CV_TRACE(kName, L"IPアドレス一括変換完了"); });
    // Writing a file while it is read would lose it.
    if (BULKCONV::IsSameFile(_source, _destination)) return Outcome::SameFile;
    _sink->PostStatusText(L"読込中...");
    if (!ReadSource()) return Outcome::SourceFailed;
    if (_cancel) return Outcome::Cancelled;
    if (_addresses.empty()) return Outcome::NoAddress;
    const Outcome looked = LookUp();
    if (looked != Outcome::Written) return looked;
    if (_cancel) return Outcome::Cancelled;
    return WriteDest();
}

bool ConvContext::ReadSource() {
    _addresses.clear();
    _names.clear();
    _matches.clear();
    _line_ends.clear();
    LineReader reader(_source);
    if (!reader.IsOpen()) return false;
    TextIndex seen(_addresses);
    std::vector<BULKCONV::AddressSpan> spans;
    std::string_view line;
    while (reader.Next(line)) {
        if (_cancel) return true;
        BULKCONV::ScanAddresses(line, _code_page, spans);
        for (const auto& span : spans) {
            _matches.push_back({static_cast<uint32_t>(span.offset), static_cast<uint32_t>(span.length),
                                seen.Add(line.substr(span.offset, span.length))});
        }
        _line_ends.push_back(static_cast<uint32_t>(_matches.size()));
    }
    if (!reader.Ended()) {
        _addresses.clear();
        _matches.clear();
        _line_ends.clear();
        return false;
    }
    _names.assign(_addresses.size(), std::string());
    _total = static_cast<int>(_addresses.size());
    _done = 0;
    return true;
}

Outcome ConvContext::LookUp() {
    _show_counter();
    _bar()->SetRange(_total.load());
    _bar()->SetPos(0);
    std::unique_ptr<SYSTEM::ThreadPool> pool;
    try {
        pool = std::make_unique<SYSTEM::ThreadPool>(_threads);
    } catch (const std::system_error&) {
        CV_TRACE(kName, L"スレッドプール生成失敗");
        return Outcome::LookupFailed;
    }
    {
        CSLock lock(_pool_lock);
        _pool = std::move(pool);
    }
    // The jobs are made in blocks, not one allocation each, and all before
    // the first is pushed: the pool's threads then take them without
    // waiting for the next one to be made.
    std::deque<WORKER::BulkConvWorker> workers;
    for (size_t index = 0; index < _addresses.size(); ++index) workers.emplace_back(this, index, _timeout);
    size_t pushed = 0;
    for (auto& worker : workers) {
        if (_cancel) break;
        _pool->Push(&worker);
        ++pushed;
    }
    // Jobs left unpushed by a cancel never run: only the pushed ones end.
    for (size_t index = 0; index < pushed; ++index) workers[index].Wait(INFINITE);
    {
        CSLock lock(_pool_lock);
        pool = std::move(_pool);
    }
    pool.reset();
    workers.clear();
    // The last count shown is the final one, whatever order the jobs' own
    // texts reached the window in.
    _show_counter();
    _bar()->SetPos(_done.load());
    return Outcome::Written;
}

void ConvContext::Record(size_t index, const std::wstring& name) {
    if (!name.empty()) _names[index] = STRING::WideToMultiByte(name, _code_page);
    ++_done;
    // One job at a time shows the count, and only when kCounterMs have
    // passed since it was last shown.
    const ULONGLONG now = GetTickCount64();
    ULONGLONG shown = _shown_at.load();
    if (now - shown < kCounterMs || !_shown_at.compare_exchange_strong(shown, now)) return;
    _show_counter();
    _bar()->SetPos(_done.load());
}

void ConvContext::_show_counter() {
    wchar_t text[64];
    std::swprintf(text, 64, L"%d/%d", _done.load(), _total.load());
    _sink->PostStatusText(text);
}

Outcome ConvContext::WriteDest() {
    LineReader reader(_source);
    if (!reader.IsOpen()) return Outcome::SourceFailed;
    std::wstring folder = _destination;
    PathRemoveFileSpecW(folder.data());
    folder.resize(wcslen(folder.c_str()));
    if (folder.empty()) folder = L".";
    wchar_t temp[MAX_PATH + 1] = {};
    if (!GetTempFileNameW(folder.c_str(), L"bcv", 0, temp)) return Outcome::DestinationFailed;
    const std::wstring tempPath = temp;
    SYSTEM::ScopeExit removeTemp([&tempPath] { DeleteFileW(tempPath.c_str()); });

    std::ofstream out(std::filesystem::path(tempPath), std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return Outcome::DestinationFailed;
    std::string buffer;
    buffer.reserve(kStreamBuffer + 4096);
    std::string_view line;
    size_t lineIndex = 0;
    while (reader.Next(line)) {
        if (_cancel) return Outcome::Cancelled;
        // The file holds more lines than were read: it changed in between.
        if (lineIndex >= _line_ends.size()) return Outcome::SourceFailed;
        size_t copied = 0;
        const size_t first = lineIndex ? _line_ends[lineIndex - 1] : 0;
        for (size_t m = first; m < _line_ends[lineIndex]; ++m) {
            const Match& match = _matches[m];
            const std::string& name = _names[match.address];
            if (name.empty()) continue;  // no name: the address stays
            if (match.offset + match.length > line.size()) return Outcome::SourceFailed;
            buffer.append(line.data() + copied, match.offset - copied);
            buffer += name;
            copied = match.offset + match.length;
        }
        buffer.append(line.data() + copied, line.size() - copied);
        ++lineIndex;
        buffer += "\r\n";
        if (buffer.size() >= kStreamBuffer) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    if (!reader.Ended()) return Outcome::SourceFailed;
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.close();
    if (out.fail()) return Outcome::DestinationFailed;
    if (!MoveFileExW(tempPath.c_str(), _destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return Outcome::DestinationFailed;
    removeTemp.Set(nullptr);
    return Outcome::Written;
}
