#pragma once
// The port scan results as the table portscan_result of the result
// database (which serves the sort of the result list), the sort state of
// the list, and the list's texts for the clipboard and the browser.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <ws2ipdef.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/SqliteDb.h"

namespace PORTSCAN {

constexpr int kResultColumnCount = 5;
// "IP アドレス", "ホスト名", "ポート", "TCP", "UDP".
extern const wchar_t* const kResultColumnTitles[kResultColumnCount];

// The sort of the result list: a direction per column and the order of the
// keys, the last clicked column first.
class SortOrder {
public:
    // Address then port, both ascending.
    void Default();
    // A click on a column the list is not sorted by first: address, name
    // and port ascending, the TCP and UDP marks descending (open first); a
    // click on the first column turns it around.
    void Click(int column);
    void Reset();
    // "sort_ip ASC,port ASC" for the default order.
    std::wstring OrderBy() const;
    const std::wstring& Direction(int column) const { return _directions[column]; }
    const std::vector<int>& Keys() const { return _keys; }

private:
    std::wstring _directions[kResultColumnCount];
    std::vector<int> _keys;
};

struct ResultRow {
    std::wstring address;
    std::wstring sortAddress;  // zero-padded, sortable as text
    std::wstring host;
    int port = 0;
    std::wstring tcp;
    std::wstring udp;
};

class ResultTable {
public:
    explicit ResultTable(SYSTEM::SqliteDb& db) : _db(db) {}

    // Drops an earlier table and makes an empty one.
    bool Create();
    // Every value bound; the statement is prepared once per run.
    bool Insert(int number, const ResultRow& row);
    // A batch of inserts in one short transaction of the calling thread
    // (one sync of the file instead of one per row). False from BeginBatch
    // when the database stays busy: the inserts then commit one by one.
    // EndBatch commits, or rolls back and returns false.
    bool BeginBatch();
    bool EndBatch();
    // The result numbers in the order of the sort; false when the query
    // fails or finds no row.
    bool Order(const SortOrder& order, std::vector<int>& numbers);
    bool UpdateHost(const std::wstring& address, const std::wstring& name);
    // Removes the rows of a run that failed.
    bool Clear();
    // Lets the prepared statement go.
    void Release() { _insert.reset(); }

private:
    SYSTEM::SqliteDb& _db;
    std::unique_ptr<SYSTEM::SqliteDb::Statement> _insert;
};

// The zero-padded form of an address text (IPv4 four 3-digit parts, IPv6
// eight 4-digit groups); "" when it is no address.
std::wstring SortableAddress(const std::wstring& address);

// The host of the address's share path: the address itself, or for IPv6
// the literal host name with "-" for every ":" (and "s" for the "%" of a
// scope) followed by ".ipv6-literal.net".
std::wstring UncHost(const std::wstring& address);

// The clipboard text of the rows (5 cells each) in the ANSI code page: the
// column titles, then each row, cells separated by tabs, lines by CR LF.
std::string ClipboardText(const std::vector<std::vector<std::wstring>>& rows);

// The page of the rows: the result list export's frame, the column titles
// as header row, every text escaped, the address a link to its share path.
std::string HtmlPageText(const std::vector<std::vector<std::wstring>>& rows);

}  // namespace PORTSCAN
