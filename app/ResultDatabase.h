#pragma once
// The result database: opened once at start-up, its two tables dropped and
// laid out again so that no result survives a restart.

#include <string>
#include <vector>

#include "app/StartupOptions.h"

namespace APP {

// With "/d": corvale.db in the folder of the debug trace file; else "" (a
// private temporary database).
std::wstring ResultDatabasePath(const StartupOptions& options);

// The statements that lay out search_result and search_state, in order.
const std::vector<std::wstring>& ResultSchemaStatements();

// Runs the statements on the open program-wide database; stops at the
// first failure.
bool CreateResultSchema();

// Opens the program-wide database and lays out its tables. On false,
// `message` holds the text to show.
bool OpenResultDatabase(const StartupOptions& options, std::wstring& message);

}  // namespace APP
