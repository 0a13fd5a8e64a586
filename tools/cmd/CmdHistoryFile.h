#pragma once
// The command history file (CmdHistory.txt by default): one history entry
// per line in the ANSI code page, each ended by CR LF, no header.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ServiceSlot.h"

namespace CMD {

// The longest line a history file may hold, without its line end: the
// longest entry a run makes, in characters (in the ANSI code page it may
// take up to twice as many bytes).
constexpr size_t kMaxHistoryLineChars = 1023;
// The most entries a load takes.
constexpr size_t kMaxHistoryLoad = 100;

// The write of a history file's bytes. The platform's is WriteFile.
class HistoryFileWriter {
public:
    virtual ~HistoryFileWriter() = default;
    virtual bool Write(HANDLE file, const std::string& bytes) = 0;
};

class PlatformHistoryFileWriter : public HistoryFileWriter {
public:
    bool Write(HANDLE file, const std::string& bytes) override;
};

// The program-wide writer (tests give one that fails).
using HistoryFileWriterSlot = SYSTEM::ServiceSlot<HistoryFileWriter, PlatformHistoryFileWriter>;

// Writes the entries into a new file beside `path`, which then replaces
// the file: a failure leaves the old file as it was. False on failure.
bool SaveHistoryFile(const std::wstring& path, const std::vector<std::wstring>& entries);

// A line of a history file is an entry when it begins with one of the
// command names, followed by a blank or nothing ("NETSTAT -a" is no NET
// line); compared with case.
bool IsHistoryLine(const std::wstring& line, const std::vector<std::wstring>& commands);

enum class HistoryLoad { Read, OpenFailed, ConversionFailed };
// Reads the entry lines of the file, at most `limit`. A line longer than
// kMaxHistoryLineChars, an empty line and a last line without a line end
// are skipped whole. ConversionFailed keeps the lines read before it.
HistoryLoad LoadHistoryFile(const std::wstring& path, const std::vector<std::wstring>& commands,
                            std::vector<std::wstring>& lines, size_t limit = kMaxHistoryLoad);

}  // namespace CMD
