#pragma once
// Exit codes of corvale5.exe. 0 is a run that did what was asked; every
// failure has its own code so that a scheduled task reports it.

namespace APP {

enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_SETTINGS_CREATE_FAILED = 1,  // the settings file could not be created
    EXIT_UNSUPPORTED_OS = 2,          // Windows older than 8, or its version unreadable
    EXIT_ALREADY_RUNNING = 3,         // another instance is running
    EXIT_BAD_COMMAND_LINE = 4,        // an option or its value is wrong
    EXIT_DATABASE_FAILED = 5,         // the result database could not be opened or laid out
    EXIT_WINDOW_FAILED = 6,           // the main window could not be created
    EXIT_SETTINGS_UNUSABLE = 7,       // the settings file is read-only or could not be repaired
    // Unattended run ("/t"):
    EXIT_SEARCH_SETTINGS_INVALID = 8,  // the settings could not be read or hold invalid values: no search
    EXIT_SEARCH_FAILED = 9,            // the search could not run (no network, mode not available,
                                       // result window or its list not prepared, search cancelled)
                                       // or some of its results could not be stored; no log written
    EXIT_LOG_FAILED = 10,              // the log file could not be created or written
};

}  // namespace APP
