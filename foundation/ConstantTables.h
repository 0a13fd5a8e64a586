#pragma once
// Constant tables shared by many parts of the program. Each is built on first
// use (Initialise() builds them all at start-up) and never changes, so any
// thread may read them without a lock.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace TABLE {

// Builds every table before other threads exist.
void Initialise();

// Ports probed by default: 135, 445, 139.
const std::vector<unsigned short>& DefaultPorts();

struct WmiQuery {
    std::wstring query;
    std::vector<std::wstring> properties;
};
const std::vector<WmiQuery>& WmiQueries();

// Control id to the question asked before the command.
const std::map<int, std::wstring>& ConfirmationTexts();

extern const char* const kEmptyObjectText;  // "{}"

// Filter field number to (label, settings key).
const std::map<int, std::pair<std::wstring, std::wstring>>& PacketFilterKeys();
// Action number to (label, value text).
const std::map<int, std::pair<std::wstring, std::wstring>>& PacketFilterActions();

// IP protocol number to name; the row -1 names every other protocol.
const std::map<int, std::wstring>& ProtocolNames();
const std::wstring& ProtocolName(int protocol);

// Capture filter kind to (settings key prefix, maximum count).
const std::map<int, std::pair<std::wstring, int>>& CaptureFilterPrefixes();

const std::vector<std::wstring>& EmptyTextRow();
// Keys of the result columns, "IPV4" first and "DATE" last.
const std::vector<std::string>& ResultColumnKeys();
// Fixed keys of a result list: "NO", "IP", "NET", "TIME", "", "IPV4", "IPV6".
const std::vector<std::string>& ResultListFixedKeys();

const std::set<int>& IntegerSetA();  // 0, 1, 2
const std::set<int>& IntegerSetB();  // 1, 2
const std::set<int>& IntegerSetC();  // 0, 1

}  // namespace TABLE
