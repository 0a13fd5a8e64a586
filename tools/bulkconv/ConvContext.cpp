#include "tools/bulkconv/ConvContext.h"

#include <shlwapi.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_map>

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

// Reads the lines of a file: "\n" ends a line, a "\r" before it is no part
// of it, a last line without line end still counts.
class LineReader {
public:
    explicit LineReader(const std::wstring& path) : _buffer(kStreamBuffer) {
        _stream.rdbuf()->pubsetbuf(_buffer.data(), static_cast<std::streamsize>(_buffer.size()));
        _stream.open(std::filesystem::path(path), std::ios::binary);
    }
    bool IsOpen() const { return _stream.is_open(); }
    bool Next(std::string& line) {
        if (!std::getline(_stream, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    // The file was read to its end without an error.
    bool Ended() const { return _stream.eof() && !_stream.bad(); }

private:
    std::vector<char> _buffer;
    std::ifstream _stream;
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
    std::unordered_map<std::string, uint32_t> seen;
    std::vector<BULKCONV::AddressSpan> spans;
    std::string line, text;
    while (reader.Next(line)) {
        if (_cancel) return true;
        BULKCONV::ScanAddresses(line, _code_page, spans);
        for (const auto& span : spans) {
            text.assign(line, span.offset, span.length);
            const auto found = seen.try_emplace(text, static_cast<uint32_t>(_addresses.size()));
            if (found.second) _addresses.push_back(text);
            _matches.push_back({static_cast<uint32_t>(span.offset), static_cast<uint32_t>(span.length),
                                found.first->second});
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
    // The jobs are made in blocks, not one allocation each.
    std::deque<WORKER::BulkConvWorker> workers;
    for (size_t index = 0; index < _addresses.size(); ++index) {
        if (_cancel) break;
        workers.emplace_back(this, index, _timeout);
        _pool->Push(&workers.back());
    }
    for (auto& worker : workers) worker.Wait(INFINITE);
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
    std::string line;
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
            buffer.append(line, copied, match.offset - copied);
            buffer += name;
            copied = match.offset + match.length;
        }
        buffer.append(line, copied, std::string::npos);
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
