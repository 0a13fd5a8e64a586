#pragma once
// The packet list file: the capture window's rows as tab-separated lines in
// the ANSI code page under a title line, written and read back; and the
// window part that asks for the file (save and open dialogs) and reports.

#include <windows.h>

#include <deque>
#include <memory>
#include <string>

#include "capture/PacketRecord.h"
#include "foundation/window/OpenFileDlg.h"
#include "foundation/window/WindowBase.h"

class PacketListView;
class PacketDataView;

namespace CAPTURE {

// The title line's nine fields joined by tabs (no line end).
std::wstring PacketListTitleLine();
// A record's nine fields joined by tabs (no line end).
std::wstring PacketListFileLine(const PacketRecord& record);
// The record of a line, or false for a line that is no packet (not nine
// fields, or a record that fails PacketRecord::IsValid).
bool ParsePacketListLine(const std::wstring& line, PacketRecord& record);

// Writes the title line and the rows (CR LF endings, ANSI code page) into a
// temporary file beside `path` and puts it in place of `path`. False when
// any of it failed; the earlier file is then left as it was.
bool WritePacketListFile(const std::wstring& path, const std::deque<PacketRecord>& rows);

enum class ListFileRead {
    Read,        // rows taken
    OpenFailed,  // the file could not be opened
    NoRow,       // the file is empty or no line is a packet
};
// Reads every line of the file (CR LF or LF); keeps the last `keep` packets
// in `rows` and counts every packet in `taken`.
ListFileRead ReadPacketListFile(const std::wstring& path, std::deque<PacketRecord>& rows, size_t& taken,
                                size_t keep);

}  // namespace CAPTURE

class PacketListFile : public WindowBase {
public:
    PacketListFile(HWND owner, PacketListView* list, std::wstring path, PacketDataView* view);
    ~PacketListFile() override;

    // The whole list into the file; false when it could not be written.
    bool Write(const std::wstring& path);
    // Replaces the list by the packets of the file once it is known to hold
    // some: asks first when the list has rows. True when rows were taken;
    // false when the file cannot be opened or the user keeps the list;
    // throws the integer 3 when the file holds no packet (the list is kept).
    bool Read(const std::wstring& path);

    // The save and load commands with their dialogs and messages. A failure
    // is thrown as a wide text.
    void Save();
    void Load();

    const std::wstring& Path() const { return _path; }

private:
    HWND _owner;
    PacketListView* _list;
    std::wstring _path;
    PacketDataView* _view;
    std::unique_ptr<SYSTEM::OpenFileDlg> _dialog;
};
