#pragma once
// The layout of the result database: the tables search_result and
// search_state with their indexes, dropped and laid out again at every start
// so that no result survives a restart.

#include <string>
#include <vector>

namespace RESULTLIST {

// The statements that lay out search_result and search_state, in order.
const std::vector<std::wstring>& ResultSchemaStatements();

// Runs the statements on the open program-wide database; stops at the
// first failure.
bool CreateResultSchema();

}  // namespace RESULTLIST
