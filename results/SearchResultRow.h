#pragma once
// One host's row as a search worker fills it, cell by cell. The first
// write-through cell inserts the row and gives it its number; every cell
// sees that number.

#include <memory>
#include <string>
#include <vector>

namespace RESULTLIST {

class SearchResultList;
class SearchResultRow;

class SearchResultCell {
public:
    SearchResultCell(SearchResultList* owner, int column, int* lparam, const bool* held = nullptr)
        : _owner(owner), _column(column), _lparam(lparam), _held(held) {}
    // Stores the text; with write-through set, also writes the store
    // (insert when the row has no number yet, else update) and shows the
    // cell when its row is on the current page.
    void SetValue(std::wstring text);
    const std::wstring& Text() const { return _text; }
    int Column() const { return _column; }
    bool writeThrough = true;

private:
    friend class SearchResultList;
    // Stores the text and writes it through; true when it is to be shown.
    bool _write(std::wstring text, int& lparam, bool& attempted);
    SearchResultList* _owner;
    int _column;
    int* _lparam;
    // Set while the row holds back its updates: the text waits for the
    // row's flush.
    const bool* _held;
    bool _pending = false;
    std::wstring _text;
};

class SearchResultRow {
public:
    explicit SearchResultRow(SearchResultList* owner);
    SearchResultRow(const SearchResultRow&) = delete;
    SearchResultRow& operator=(const SearchResultRow&) = delete;

    int LParam() const { return _lparam; }
    // Null for a column outside the list's mode.
    SearchResultCell* Cell(int column);
    size_t CellCount() const { return _cells.size(); }

    // Until Flush, the cells of a stored row keep their new texts back and
    // the store gets them all in one update (a row without a number yet is
    // still inserted by its first write).
    void HoldUpdates() { _held = true; }
    // Writes the held texts and shows them; updates are written at once again.
    bool Flush();

private:
    friend class SearchResultList;
    SearchResultList* _owner;
    int _lparam = -1;
    bool _held = false;
    std::vector<std::unique_ptr<SearchResultCell>> _cells;
};

}  // namespace RESULTLIST
