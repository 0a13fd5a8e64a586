#pragma once
// The log file of the unattended run: where it goes, writing the run's
// result list to it and reading the last block of a previous run back.
//
// A log file holds one or more result blocks, each a complete result list
// file (header line, key line, rows), written with a tab and no quote.
// Both operations run on the calling thread.

#include <windows.h>

#include <string>
#include <vector>

namespace RESULTLIST {

class SearchResultList;

// What names the log file: the program's folder, the "/f" folder, the "/l"
// name and the "/z" offset in minutes (kNoZone when not given).
struct LogFileOptions {
    std::wstring programFolder;
    std::wstring folder;
    std::wstring fileName;
    int zoneMinutes = kNoZone;
    static constexpr int kNoZone = -999;
};

// The folder ("/f" when it is an existing folder, else the program's),
// always ending in "\", followed by the "/l" name when it is a plain file
// name (otherwise "corvale5.log"), or without "/l" by the date
// "YYYY-MM-DD.log" of `utcNow` (now when null) shifted by the zone offset
// (UTC+09:00 when none was given).
std::wstring GetLogModeFilePath(const LogFileOptions& options, const SYSTEMTIME* utcNow = nullptr);

// Writes the list as one block: the file is created anew, or with `append`
// the block goes after the existing content. The file is replaced only once
// the block is completely written. False, with the reason in `error`, when
// the file cannot be created or written; no box is shown.
bool SaveLogModeResult(SearchResultList* list, bool append, const std::wstring& path,
                       const std::string& delimiter, const std::string& quote, std::wstring* error = nullptr);

// What a load found.
enum class LogLoad { Loaded, NoFile, NoBlock, Failed };

// Reads a log file into an empty list: with `lastBlock` only the block
// that begins at the last "# IP Search Result" line (a log without one
// loads nothing), else the whole file as one list. A missing file is no
// failure. No box is shown.
LogLoad LoadLogModeResult(SearchResultList* list, const std::vector<std::string>& delimiters,
                          bool collapse, bool lastBlock, const std::wstring& path, const std::string& quote,
                          std::wstring* error = nullptr);

}  // namespace RESULTLIST
