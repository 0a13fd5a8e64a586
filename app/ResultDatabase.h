#pragma once
// The result database: opened once at start-up, its two tables dropped and
// laid out again so that no result survives a restart.

#include <string>

#include "app/StartupOptions.h"

namespace APP {

// With "/d": corvale.db in the folder of the debug trace file; else "" (a
// private temporary database).
std::wstring ResultDatabasePath(const StartupOptions& options);

// Opens the program-wide database and lays out its tables
// (RESULTLIST::CreateResultSchema). On false, `message` holds the text to show.
bool OpenResultDatabase(const StartupOptions& options, std::wstring& message);

}  // namespace APP
