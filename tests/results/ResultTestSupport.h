#pragma once
// A list view stand-in for the result store, and the database layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "results/ResultSchema.h"
#include "foundation/SqliteDb.h"
#include "results/SearchResultList.h"

namespace TESTS {

class FakeListView : public RESULTLIST::ResultListView {
public:
    struct Posted {
        int lparam;
        int position;
        std::wstring text;
        bool allowInsert;
    };
    void PostCell(int lparam, int position, const std::wstring& text, bool allowInsert) override {
        if (onPost) onPost();
        std::lock_guard<std::mutex> lock(_m);
        posted.push_back({lparam, position, text, allowInsert});
    }
    void SetColumns(const std::vector<std::pair<std::wstring, int>>& c) override {
        columns = c;
        rows.clear();
    }
    void ShowRows(const std::vector<RESULTLIST::PageRow>& r, int selectLParam) override {
        rows = r;
        selected = -1;
        for (const auto& row : rows)
            if (row.lparam == selectLParam) selected = selectLParam;
    }
    void Clear() override { rows.clear(); }
    int SelectedLParam() override { return selected; }
    void PageChanged() override { ++pageChanges; }

    std::vector<Posted> Snapshot() {
        std::lock_guard<std::mutex> lock(_m);
        return posted;
    }
    // Texts at a position, page order.
    std::vector<std::wstring> Column(int position) const {
        std::vector<std::wstring> out;
        for (const auto& r : rows) out.push_back(position < static_cast<int>(r.texts.size()) ? r.texts[position] : L"");
        return out;
    }

    std::vector<std::pair<std::wstring, int>> columns;
    std::vector<RESULTLIST::PageRow> rows;
    int selected = -1;
    int pageChanges = 0;
    std::function<void()> onPost;

private:
    std::mutex _m;
    std::vector<Posted> posted;
};

// The result tables, laid out once per test program.
inline void EnsureResultTables() {
    static const bool ok = RESULTLIST::CreateResultSchema();
    ASSERT_TRUE(ok) << "result tables";
}

// Positions that show the given columns in that order; the rest hidden.
inline std::array<int, 16> Shown(std::initializer_list<DispItemID> columns) {
    std::array<int, 16> p;
    p.fill(-1);
    int i = 0;
    for (auto c : columns) p[static_cast<int>(c)] = i++;
    return p;
}

inline int C(DispItemID id) { return static_cast<int>(id); }

// Rows of a handle as stored.
inline long long StoredRows(long long handle) {
    SYSTEM::SqliteDb::ResultSet rs;
    SYSTEM::SqliteDb::Instance(L"")->Query(L"SELECT COUNT(*) FROM search_result WHERE handle = ?", {handle}, rs);
    return rs.rows.empty() ? -1 : _wtoi64(rs.rows[0][0].c_str());
}

}  // namespace TESTS
