#pragma once
// The values the command line sets, read once at start-up.
//
// Options (each also with "-", compared case-sensitively): "/i" settings
// file, "/f" log folder, "/l" log file name, "/d" debug trace (optional
// path), "/z" time-zone offset of the dated log name, "/a" append to the
// log file, "/t" unattended run.

#include <string>
#include <vector>

namespace APP {

struct StartupOptions {
    std::wstring programFolder;
    std::wstring settingsPath;  // program folder + "\corvale5.ini", or "/i"
    std::wstring logFolder;
    std::wstring logFileName;
    std::wstring tracePath;     // program folder + "\corvale_debug.log", or "/d" value
    int zoneMinutes = kNoZone;
    bool append = false;
    bool unattended = false;
    bool debug = false;
    bool deviceSearch = false;

    static constexpr int kNoZone = -999;
};

// The process-wide values.
StartupOptions& Options();
// Back to the start values for a program folder.
void ResetStartupOptions(StartupOptions& options, const std::wstring& programFolder);

// The arguments of the process command line (the program path first).
std::vector<std::wstring> CommandLineArguments();

// Reads the arguments into the options; false (and "起動パラメータに誤りが
// あります。" in `message`) when an option lacks its value or the value
// fails its check. Unknown arguments are skipped.
bool ParseCommandLine(const std::vector<std::wstring>& args, StartupOptions& options, std::wstring& message);

// What has to be known before the settings file, the OS check and the
// single-instance check run: whether the run is unattended ("/t"), the
// debug trace ("/d" with an acceptable value), and an existing settings
// file named by "/i". Never fails; a bad value is left to the full parse.
void PreScanCommandLine(const std::vector<std::wstring>& args, StartupOptions& options);

// A "/d" value without a folder part names a file in the program folder.
std::wstring ResolveTracePath(const std::wstring& value, const std::wstring& programFolder);

}  // namespace APP
