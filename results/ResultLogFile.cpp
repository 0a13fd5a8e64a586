#include "results/ResultLogFile.h"

#include <cstdio>

#include "foundation/ScopeExit.h"
#include "foundation/SystemQueries.h"
#include "foundation/TimeText.h"
#include "foundation/UniqueHandle.h"
#include "foundation/Trace.h"
#include "net/ValueValidator.h"
#include "results/ResultListFile.h"
#include "results/ResultListWorkers.h"

namespace RESULTLIST {

namespace {

const wchar_t* const kCreateFailed = L"ファイルの作成に失敗しました。";
const char* const kBlockHeader = "# IP Search Result";

void Report(const std::wstring& text, std::wstring* error) {
    if (error) *error = text;
}

}  // namespace

std::wstring GetLogModeFilePath(const LogFileOptions& options, const SYSTEMTIME* utcNow) {
    std::wstring folder = options.programFolder;
    if (!options.folder.empty() && SYSTEM::IsDirectory(options.folder)) folder = options.folder;
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';

    if (!options.fileName.empty()) {
        const bool usable = VALID::ValueValidator::IsPlainFileName(options.fileName.c_str());
        return folder + (usable ? options.fileName : std::wstring(L"corvale5.log"));
    }
    const int zone =
        options.zoneMinutes == LogFileOptions::kNoZone ? SYSTEM::kDefaultLogZoneMinutes : options.zoneMinutes;
    const wchar_t* const format = L"%d-%02d-%02d";
    const std::wstring date = utcNow ? SYSTEM::UtcTimeText(*utcNow, zone, format) : SYSTEM::GetUtcTimeText(zone, format);
    return folder + date + L".log";
}

bool SaveLogModeResult(SearchResultList* list, bool append, const std::wstring& path,
                       const std::string& delimiter, const std::string& quote, std::wstring* error) {
    if (!list || path.empty()) {
        Report(kCreateFailed, error);
        return false;
    }
    // The target must be writable (a read-only file or a folder in its
    // place is refused before anything is written) ...
    {
        SYSTEM::UniqueHandle probe(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
        if (probe.get() == INVALID_HANDLE_VALUE || probe.get() == nullptr) {
            CV_TRACE(L"RESULTLIST::SaveLogModeResult", std::wstring(kCreateFailed) + L" " + path);
            Report(kCreateFailed, error);
            return false;
        }
        probe.reset();
        if (created) DeleteFileW(path.c_str());
    }
    // ... and the block is written beside it first, so that a failure
    // leaves the previous log as it was.
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash + 1);
    wchar_t temp[MAX_PATH + 1] = {};
    if (!GetTempFileNameW(folder.c_str(), L"cvl", 0, temp)) {
        CV_TRACE(L"RESULTLIST::SaveLogModeResult", std::wstring(kCreateFailed) + L" " + folder);
        Report(kCreateFailed, error);
        return false;
    }
    ResultListOptions options;
    options.delimiters = {delimiter.empty() ? std::string("\t") : delimiter};
    options.quote = quote;
    WORKER::ResultSaveWorker worker(list, options, path, temp, append);
    worker.exec();
    if (!worker.Succeeded()) {
        CV_TRACE(L"RESULTLIST::SaveLogModeResult", worker.Message() + L" " + path);
        Report(worker.Message(), error);
        return false;
    }
    return true;
}

LogLoad LoadLogModeResult(SearchResultList* list, const std::vector<std::string>& delimiters,
                          bool collapse, bool lastBlock, const std::wstring& path, const std::string& quote,
                          std::wstring* error) {
    if (!list) return LogLoad::Failed;
    std::FILE* stream = nullptr;
    if (_wfopen_s(&stream, path.c_str(), L"rb") != 0 || !stream) return LogLoad::NoFile;
    SYSTEM::ScopeExit closeStream([&stream] {
        if (stream) std::fclose(stream);
    });

    if (lastBlock) {
        // The last line that is exactly the header of a host or ping list.
        long found = -1;
        std::string line;
        for (long start = std::ftell(stream); ReadLine(stream, line); start = std::ftell(stream))
            if (line == kBlockHeader) found = start;
        if (found < 0 || std::fseek(stream, found, SEEK_SET) != 0) {
            CV_TRACE(L"RESULTLIST::LoadLogModeResult", L"前回の検索結果がありません。 " + path);
            return LogLoad::NoBlock;
        }
    }

    ResultListOptions options;
    options.delimiters = delimiters.empty() ? std::vector<std::string>{"\t"} : delimiters;
    options.collapse = collapse;
    options.quote = quote;
    WORKER::ResultLoadWorker worker(list, options, stream);
    stream = nullptr;  // the worker closes it
    worker.exec();
    if (!worker.Succeeded()) {
        CV_TRACE(L"RESULTLIST::LoadLogModeResult", worker.Message() + L" " + path);
        Report(worker.Message(), error);
        return LogLoad::Failed;
    }
    list->SortBy(worker.SortColumn());
    return LogLoad::Loaded;
}

}  // namespace RESULTLIST
