#include "tools/cmd/CmdHistoryFile.h"

#include <algorithm>
#include <cstdio>

#include "foundation/ScopeExit.h"
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "foundation/UniqueHandle.h"
#include "results/ResultListFile.h"

namespace CMD {

bool PlatformHistoryFileWriter::Write(HANDLE file, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!WriteFile(file, bytes.data() + done, part, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

bool SaveHistoryFile(const std::wstring& path, const std::vector<std::wstring>& entries) {
    std::string bytes;
    try {
        for (const auto& entry : entries) bytes += STRING::ToAnsi(entry) + "\r\n";
    } catch (...) {
        return false;
    }
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
    wchar_t temp[MAX_PATH] = {};
    if (!GetTempFileNameW(folder.c_str(), L"cvh", 0, temp)) {
        CV_TRACE(L"CMD::SaveHistoryFile", L"no temporary file in " + folder);
        return false;
    }
    SYSTEM::ScopeExit removeTemp([&temp] { DeleteFileW(temp); });
    {
        SYSTEM::UniqueHandle file(
            CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        if (!HistoryFileWriterSlot::Current()->Write(file.get(), bytes)) return false;
        if (!FlushFileBuffers(file.get())) return false;
    }
    if (!MoveFileExW(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        CV_TRACE(L"CMD::SaveHistoryFile", L"not replaced: " + path);
        return false;
    }
    removeTemp.Dismiss();
    return true;
}

bool IsHistoryLine(const std::wstring& line, const std::vector<std::wstring>& commands) {
    for (const auto& name : commands) {
        if (line.compare(0, name.size(), name) != 0) continue;
        if (line.size() == name.size() || line[name.size()] == L' ') return true;
    }
    return false;
}

HistoryLoad LoadHistoryFile(const std::wstring& path, const std::vector<std::wstring>& commands,
                            std::vector<std::wstring>& lines, size_t limit) {
    lines.clear();
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return HistoryLoad::OpenFailed;
    SYSTEM::ScopeExit close([file] { std::fclose(file); });
    std::string line, ending;
    while (lines.size() < limit && RESULTLIST::ReadLine(file, line, &ending)) {
        // Only whole lines: a line too long for the file's format, or one
        // the end of the file cut off, is no entry.
        if (ending.empty() || line.empty() || line.size() > 2 * kMaxHistoryLineChars) continue;
        std::wstring text;
        try {
            text = STRING::FromAnsi(line);
        } catch (...) {
            return HistoryLoad::ConversionFailed;
        }
        if (text.size() <= kMaxHistoryLineChars && IsHistoryLine(text, commands)) lines.push_back(text);
    }
    return HistoryLoad::Read;
}

}  // namespace CMD
