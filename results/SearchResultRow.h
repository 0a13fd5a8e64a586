#pragma once
// One host's row as a search worker fills it, cell by cell. The first
// write-through cell inserts the row and gives it its number; every cell
// sees that number.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Synchronization.h"

namespace RESULTLIST {

class SearchResultList;
class SearchResultRow;

class SearchResultCell {
public:
    SearchResultCell(SearchResultList* owner, int column, SearchResultRow* row)
        : _owner(owner), _column(column), _row(row) {}
    // Stores the text; with write-through set, also writes the store
    // (insert when the row has no number yet, else update) and shows the
    // cell when its row is on the current page. The write reaches the
    // store after the call; every later read of the store sees it.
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
    SearchResultRow* _row;
    // The text waits for the row's flush (under the row's lock).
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
    void HoldUpdates();
    // Writes the held texts and shows them; updates are written at once again.
    // False when the texts could not be handed to the store.
    bool Flush();

private:
    friend class SearchResultList;
    friend class SearchResultCell;
    SearchResultList* _owner;
    // The cells of one row may be written from several threads: the lock
    // covers the number, the held flag and the cells' texts.
    SlimLock _lock;
    int _lparam = -1;
    bool _held = false;
    std::vector<SearchResultCell> _cells;
};

}  // namespace RESULTLIST
