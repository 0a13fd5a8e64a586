#include "tools/portscan/PortScanTable.h"

#include <algorithm>

#include "foundation/StringUtil.h"
#include "net/IPAddrConverter.h"
#include "results/HtmlPage.h"

namespace PORTSCAN {

const wchar_t* const kResultColumnTitles[kResultColumnCount] = {L"IP アドレス", L"ホスト名", L"ポート", L"TCP",
                                                                L"UDP"};

namespace {

const wchar_t* const kOrderTerms[kResultColumnCount] = {L"sort_ip", L"host", L"port", L"tcp", L"udp"};

const wchar_t kCreate[] =
    L"CREATE TABLE portscan_result "
    L"(no      integer not null "
    L",ip      text    not null "
    L",sort_ip text    not null "
    L",host    text"
    L",port    integer not null "
    L",tcp     text    not null "
    L",udp     text    not null "
    L",PRIMARY KEY (no) )";

}  // namespace

void SortOrder::Reset() {
    for (auto& d : _directions) d.clear();
    _keys.clear();
}

void SortOrder::Default() {
    Reset();
    _directions[0] = L"ASC";
    _directions[2] = L"ASC";
    _keys = {0, 2};
}

void SortOrder::Click(int column) {
    if (column < 0 || column >= kResultColumnCount) return;
    std::wstring& d = _directions[column];
    const wchar_t* first = column >= 3 ? L"DESC" : L"ASC";
    const wchar_t* second = column >= 3 ? L"ASC" : L"DESC";
    // The column the list is sorted by turns around; another one starts
    // with its first direction.
    const bool leading = !_keys.empty() && _keys.front() == column;
    d = leading && d == first ? second : first;
    _keys.erase(std::remove(_keys.begin(), _keys.end(), column), _keys.end());
    _keys.insert(_keys.begin(), column);
}

std::wstring SortOrder::OrderBy() const {
    std::wstring text;
    for (int key : _keys) {
        if (!text.empty()) text += L",";
        text += kOrderTerms[key];
        text += L" ";
        text += _directions[key].empty() ? L"ASC" : _directions[key];
    }
    return text;
}

bool ResultTable::Create() {
    _insert.reset();
    SYSTEM::SqliteDb::ResultSet rs;
    if (!_db.Query(L"SELECT count(name) FROM sqlite_master WHERE type = 'table' and name = 'portscan_result'", rs))
        return false;
    if (!rs.rows.empty() && !rs.rows[0].empty() && _wtoi(rs.rows[0][0].c_str()) != 0 &&
        !_db.Execute(L"DROP TABLE portscan_result"))
        return false;
    return _db.Execute(kCreate);
}

bool ResultTable::Insert(int number, const ResultRow& row) {
    if (!_insert) {
        _insert = _db.Prepare(
            L"INSERT INTO portscan_result ( no ,ip ,sort_ip ,host ,port ,tcp ,udp ) VALUES ( ? ,? ,? ,? ,? ,? ,? )");
        if (!_insert) return false;
    }
    return _insert->Run({static_cast<long long>(number), row.address, row.sortAddress, row.host,
                         static_cast<long long>(row.port), row.tcp, row.udp});
}

bool ResultTable::BeginBatch() { return _db.Begin(); }

bool ResultTable::EndBatch() {
    if (_db.Commit()) return true;
    _db.Rollback();
    return false;
}

bool ResultTable::Order(const SortOrder& order, std::vector<int>& numbers) {
    numbers.clear();
    const std::wstring by = order.OrderBy();
    if (by.empty()) return false;
    SYSTEM::SqliteDb::ResultSet rs;
    if (!_db.Query(L"SELECT no FROM portscan_result ORDER BY " + by, rs) || rs.rows.empty()) return false;
    numbers.reserve(rs.rows.size());
    for (const auto& r : rs.rows) numbers.push_back(r.empty() ? -1 : _wtoi(r[0].c_str()));
    return true;
}

bool ResultTable::UpdateHost(const std::wstring& address, const std::wstring& name) {
    return _db.Execute(L"UPDATE portscan_result SET host = ? WHERE ip = ?", {name, address});
}

bool ResultTable::Clear() {
    _insert.reset();
    return _db.Execute(L"DELETE FROM portscan_result");
}

std::wstring SortableAddress(const std::wstring& address) {
    IP::IPAddr addr(address, IP::PAD_NONE);
    return addr.IsValid() ? addr.ToPaddedText(IP::PAD_ZERO) : std::wstring();
}

std::wstring UncHost(const std::wstring& address) {
    if (address.find(L'.') != std::wstring::npos) return address;
    std::wstring host = address;
    for (auto& c : host) {
        if (c == L':') c = L'-';
        else if (c == L'%') c = L's';
    }
    return host + L".ipv6-literal.net";
}

std::string ClipboardText(const std::vector<std::vector<std::wstring>>& rows) {
    std::wstring text;
    for (int i = 0; i < kResultColumnCount; ++i) {
        text += kResultColumnTitles[i];
        text += i + 1 < kResultColumnCount ? L"\t" : L"\r\n";
    }
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) text += L"\t";
            text += row[i];
        }
        text += L"\r\n";
    }
    return STRING::ToAnsi(text);
}

std::string HtmlPageText(const std::vector<std::vector<std::wstring>>& rows) {
    std::string page = HTML::PageHead();
    std::vector<std::string> cells;
    for (const wchar_t* title : kResultColumnTitles) cells.push_back(HTML::EscapedAnsi(title));
    HTML::AppendTableRow(page, cells, true);
    for (const auto& row : rows) {
        cells.clear();
        for (size_t i = 0; i < row.size(); ++i) {
            const std::wstring& cell = row[i];
            if (i == 0 && !cell.empty() && cell.find(L'(') == std::wstring::npos) {
                cells.push_back(
                    HTML::Link(HTML::EscapedAnsi(L"\\\\" + UncHost(cell)), HTML::EscapedAnsi(cell)));
            } else {
                cells.push_back(HTML::EscapedAnsi(cell));
            }
        }
        HTML::AppendTableRow(page, cells, false);
    }
    page += HTML::PageFoot();
    return page;
}

}  // namespace PORTSCAN
