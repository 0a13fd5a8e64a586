#include "capture/PacketListText.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "foundation/ScopeExit.h"
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "foundation/UniqueHandle.h"

namespace CAPTURE {

std::wstring PacketListTitleLine() {
    return L"時間\t送信元\tポート\t送信先\tポート\tプロトコル\t長さ\tパケット（バイナリー）\tパケット（アスキー）";
}

std::wstring PacketListFileLine(const PacketRecord& r) {
    std::wstring line;
    line.reserve(r.hexDump.size() + r.textDump.size() + 96);
    for (const std::wstring* field : {&r.time, &r.source, &r.sourcePort, &r.destination, &r.destinationPort,
                                      &r.protocolName}) {
        line += *field;
        line += L'\t';
    }
    line += std::to_wstring(r.length);
    line += L'\t';
    line += r.hexDump;
    line += L'\t';
    line += r.textDump;
    return line;
}

namespace {

// The nine tab-separated fields of a line, read as fields each ended by a tab
// or by the line's end (a tab closing the line opens no empty field).
bool SplitFields(std::wstring_view line, std::wstring_view (&fields)[9]) {
    line = line.substr(0, line.find(L'\0'));
    if (line.empty()) return false;
    if (line.back() == L'\t') line.remove_suffix(1);
    size_t from = 0;
    for (size_t i = 0; i < 8; ++i) {
        const size_t tab = line.find(L'\t', from);
        if (tab == std::wstring_view::npos) return false;
        fields[i] = line.substr(from, tab - from);
        from = tab + 1;
    }
    fields[8] = line.substr(from);
    return fields[8].find(L'\t') == std::wstring_view::npos;
}

bool ParseFields(std::wstring_view line, PacketRecord& record) {
    std::wstring_view fields[9];
    if (!SplitFields(line, fields)) return false;
    record = PacketRecord();
    record.time.assign(fields[0]);
    record.source.assign(fields[1]);
    record.sourcePort.assign(fields[2]);
    record.destination.assign(fields[3]);
    record.destinationPort.assign(fields[4]);
    record.protocolName.assign(fields[5]);
    const std::wstring lengthText(fields[6]);
    uint32_t length = 0;
    if (!lengthText.empty() && IsDigitsOnly(lengthText) && ReadDecimal(lengthText, length)) record.length = length;
    record.hexDump.assign(fields[7]);
    record.textDump.assign(fields[8]);
    return record.IsValid();
}

// A line of the file in the ANSI code page into `line` (its buffer is kept
// from line to line).
void LineFromAnsi(std::string_view bytes, std::wstring& line) {
    bytes = bytes.substr(0, bytes.find('\0'));
    if (bytes.empty()) {
        line.clear();
        return;
    }
    // No character takes more UTF-16 units than it takes bytes.
    line.resize(bytes.size());
    const int count = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), line.data(),
                                          static_cast<int>(line.size()));
    if (count > 0)
        line.resize(static_cast<size_t>(count));
    else
        line = STRING::FromAnsi(bytes);
}

}  // namespace

bool ParsePacketListLine(const std::wstring& line, PacketRecord& record) { return ParseFields(line, record); }

bool WritePacketListFile(const std::wstring& path, const std::deque<PacketRecord>& rows) {
    std::string bytes;
    try {
        bytes = STRING::ToAnsi(PacketListTitleLine()) + "\r\n";
        std::string line;
        for (const auto& record : rows) {
            STRING::WideToMultiByte(PacketListFileLine(record), CP_ACP, line);
            bytes += line;
            bytes += "\r\n";
        }
    } catch (...) {
        return false;
    }
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
    wchar_t temp[MAX_PATH] = {};
    if (!GetTempFileNameW(folder.c_str(), L"cvp", 0, temp)) return false;
    SYSTEM::ScopeExit removeTemp([&temp] { DeleteFileW(temp); });
    {
        SYSTEM::UniqueHandle file(
            CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        size_t done = 0;
        while (done < bytes.size()) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
            DWORD written = 0;
            if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) || written != chunk) return false;
            done += written;
        }
        if (!FlushFileBuffers(file.get())) return false;
    }
    if (!MoveFileExW(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        CV_TRACE(L"CAPTURE::WritePacketListFile", L"not replaced: " + path);
        return false;
    }
    removeTemp.Dismiss();
    return true;
}

ListFileRead ReadPacketListFile(const std::wstring& path, std::deque<PacketRecord>& rows, size_t& taken, size_t keep) {
    rows.clear();
    taken = 0;
    std::string bytes;
    {
        SYSTEM::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return ListFileRead::OpenFailed;
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file.get(), &size)) return ListFileRead::OpenFailed;
        if (size.QuadPart > 0x7fffffffLL) return ListFileRead::NoRow;
        bytes.resize(static_cast<size_t>(size.QuadPart));
        size_t done = 0;
        while (done < bytes.size()) {
            DWORD got = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
            if (!ReadFile(file.get(), bytes.data() + done, chunk, &got, nullptr) || got == 0) break;
            done += got;
        }
        bytes.resize(done);
    }
    PacketRecord record;
    std::wstring line;
    size_t from = 0;
    while (from < bytes.size()) {
        size_t end = bytes.find('\n', from);
        const size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos) end = bytes.size();
        size_t stop = end;
        if (stop > from && bytes[stop - 1] == '\r') --stop;
        LineFromAnsi(std::string_view(bytes).substr(from, stop - from), line);
        from = next;
        if (!ParseFields(line, record)) continue;
        ++taken;
        rows.push_back(std::move(record));
        if (rows.size() > keep) rows.pop_front();
    }
    return taken > 0 ? ListFileRead::Read : ListFileRead::NoRow;
}

}  // namespace CAPTURE
