#pragma once
// The capture window's packet list file commands: the save and open
// dialogs, the question before the list is replaced, the messages.

#include <windows.h>

#include <memory>
#include <string>

#include "foundation/window/OpenFileDlg.h"
#include "foundation/window/WindowBase.h"

class PacketListView;
class PacketDataView;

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
