#pragma once
// The capture window's packet list: one row per captured packet, the newest
// 1000 kept. The rows hold the whole records (the list file and the
// clipboard take them from here); a list cell shows the start of a dump.

#include <windows.h>
#include <commctrl.h>

#include <deque>
#include <string>

#include "capture/PacketRecord.h"
#include "foundation/window/CommonControl.h"
#include "foundation/window/Window.h"

class PacketDlg;

class PacketListView : public WINDOW::CommonControl, public WINDOW::WindowSubclass {
public:
    static constexpr int kMaxRows = 1000;
    // The most a list view cell shows.
    static constexpr size_t kCellLength = 259;
    // What the capture window passes on of the list's notifications.
    static constexpr UINT kListNotify = 0x8003;
    static constexpr int kDumpWidth = 1500;

    // Binds the dialog's list control and sets up its columns.
    PacketListView(HWND dialog, PacketDlg* owner);
    ~PacketListView() override;

    // Inserts a copy of the record at the position (rows and list item),
    // then drops the oldest row beyond kMaxRows.
    void InsertRow(int position, const PacketRecord& record);
    // Appends records already numbered, as one change of the list.
    void AppendRows(std::deque<PacketRecord>&& records);
    // Running number 0, no rows.
    void ClearRows();
    int RowCount() const;
    const PacketRecord& Row(int index) const { return _rows[static_cast<size_t>(index)]; }
    const std::deque<PacketRecord>& Rows() const { return _rows; }

    // 0: the binary column shows, 1: the ascii column.
    int DumpColumn() const { return _dumpColumn; }
    void SetDumpColumn(int column);
    int HiddenColumn() const { return _hiddenColumn; }

    // The number the next record takes.
    uint32_t NextNumber() { return ++_runningNumber; }
    uint32_t RunningNumber() const { return _runningNumber; }
    void SetRunningNumber(uint32_t number) { _runningNumber = number; }

    int SelectedRow() const;

    // The column titles, "No." to "パケット（アスキー）".
    static const wchar_t* const* ColumnTitles();

private:
    LRESULT _on_notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT _on_list_notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The control's item count from the rows; keepView: rows came only at
    // the end (the shown ones stay, the view does not scroll).
    void _set_item_count(bool keepView);
    // Moves the selection and the focus at or after `from` by `by` items.
    void _shift_states(int from, int by);
    // A cell's text for the list (it holds no texts of its own).
    void _cell_text(NMLVDISPINFOW* info) const;

    int _dumpColumn = 0;
    std::deque<PacketRecord> _rows;
    uint32_t _runningNumber = 0;
    int _hiddenColumn = 9;
    PacketDlg* _owner;
};
