#pragma once
// The command runner's vocabulary: the system's network commands, their
// actions, the parameters of each action and the choices or prefixes of each
// parameter. Four constant tables, copied into the result database at
// start-up and read back with queries by the command runner window.

#include <map>
#include <string>
#include <vector>

#include "foundation/SqliteDb.h"

namespace CMD {

// Table indexes, in the order the tables are created.
enum CmdTableIndex : int { CMD_COMMAND = 0, CMD_ACTION = 1, CMD_PARAM = 2, CMD_DETAIL = 3, CMD_TABLE_COUNT = 4 };

// One table: its name, its column names in column order and its rows (one
// text per column).
struct CmdTable {
    const wchar_t* name;
    std::vector<std::wstring> columns;
    std::vector<std::vector<std::wstring>> rows;
};

// A row as the window holds it: column name -> value.
using CmdRow = std::map<std::wstring, std::wstring>;
using CmdRows = std::vector<CmdRow>;

// The table of an index; throws std::out_of_range for any other index.
const CmdTable& GetCmdTable(int index);
// Column index -> column name of each table.
const std::map<int, std::map<int, std::wstring>>& CmdColumnMaps();
// "CREATE TABLE ..." of a table.
const std::wstring& CmdTableDefinition(int index);
// The INSERT statement of a table: its columns in ascending name order with
// one bound parameter each.
std::wstring CmdInsertStatement(int index);

// Drops and creates the four tables and fills them, in one transaction.
// On failure the transaction is rolled back, a line goes to the debug
// trace and `error` holds the database's text.
bool CreateCmdTables(SYSTEM::SqliteDb& db, std::wstring& error);
bool CreateCmdTables();
// True when the four tables hold all their rows.
bool CmdTablesReady(SYSTEM::SqliteDb& db);

// SELECT * FROM the table with an optional clause whose values are bound
// (one ? per value). False when the query fails.
bool QueryCmdTable(SYSTEM::SqliteDb& db, int index, const std::wstring& clause,
                   const std::vector<std::wstring>& values, CmdRows& rows);

// The commands' program names (the `command` column of cmd_command), in
// table order.
const std::vector<std::wstring>& CommandNames();

}  // namespace CMD
