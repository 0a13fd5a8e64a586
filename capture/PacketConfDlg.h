#pragma once
// The capture settings window "キャプチャ設定": the IP version, for IPv6
// the capture driver, the protocols that pass and the address, port and
// length conditions. There is one window object in the program; its
// settings live in section "Packet" and are written when it closes, which
// is how the capture window learns of them.

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "capture/FilterPart.h"
#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/CommonControl.h"
#include "foundation/window/EventMap.h"
#include "foundation/window/ListBase.h"

class PacketConfDlg : public BaseMdiChild {
public:
    // The one window object, made on first use.
    static PacketConfDlg& GetInstance();

    // Opens the window in the MDI client (or activates it when it is open);
    // its handle, null on failure. Closing it: CloseMdiChild.
    HWND Open(HWND mdiClient, MdiOwner* owner = nullptr);

    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Section "Packet" into the window, and back.
    void LoadSettings();
    bool SaveSettings();
    // Saves unless the settings file is read-only.
    void SaveIfWritable();
    // Whether the IP version has at least one protocol chosen; else the
    // window goes back to that version and says so.
    bool CheckProtocol(int ip);

    // Null while the window is closed.
    FilterPart* Filter() { return _filterPart.get(); }

    static const std::map<int, std::wstring>& IpVersionNames();
    static const std::map<int, std::wstring>& CaptureMethodNames();

    PacketConfDlg(const PacketConfDlg&) = delete;
    PacketConfDlg& operator=(const PacketConfDlg&) = delete;

private:
    PacketConfDlg();

    INT_PTR OnInitDialog(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnCommand(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnNotify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnDestroy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnIpChange(WORD code);
    void OnCaptureMethodChange(WORD code);
    void OnCloseButton();
    void BindCommand(int id, std::function<void(WORD, LPARAM)> handler);
    int _selected_ip() const;
    void _show_method(bool show);

    EventMap<int> _messages;
    FilterPart::CommandMap _commands;
    FilterPart::NotifyMap _notifications;
    std::shared_ptr<WINDOW::ComboBox> _ipCombo;
    std::shared_ptr<WINDOW::ComboBox> _methodCombo;
    std::shared_ptr<WINDOW::StaticText> _methodLabel;
    std::shared_ptr<WINDOW::Button> _closeButton;
    std::shared_ptr<FilterPart> _filterPart;
};
