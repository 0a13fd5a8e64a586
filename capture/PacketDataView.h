#pragma once
// The capture window's data view: the bytes of the selected packet as a
// hexadecimal block and a character block side by side, 32 or 16 bytes a
// line.

#include <windows.h>

#include <string>

#include "capture/PacketRecord.h"
#include "foundation/window/CommonControl.h"
#include "foundation/window/Window.h"

class PacketDlg;

class PacketDataView : public WINDOW::EditBox, public WINDOW::WindowSubclass {
public:
    PacketDataView(HWND dialog, PacketDlg* owner);
    ~PacketDataView() override = default;

    // With a record, shows a copy of it; without, shows the held one again.
    void Render(const PacketRecord* record = nullptr);
    void Clear();
    // 0: 32 bytes a line, 1: 16.
    int BytesPerLineMode() const { return _mode; }
    void SetBytesPerLineMode(int mode) { _mode = mode; }
    const PacketRecord& Record() const { return _record; }
    bool HasText() const { return GetWindowTextLengthW(_hwnd) > 0; }

    // The text of a record: per line the hexadecimal part padded to its
    // full width, a tab, the characters, "\r\n".
    static std::wstring Text(const PacketRecord& record, int mode);

private:
    int _mode = 0;
    PacketRecord _record;
    PacketDlg* _owner;
};
