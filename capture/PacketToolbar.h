#pragma once
// The capture window's toolbar: start and stop (one of them shown), the
// adapter (NIC) combo box over the third button's place, settings, list
// file, clipboard, clear, dump column and bytes-per-line buttons, with the
// states that decide which of them are enabled, shown and checked.

#include <windows.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/window/Toolbar.h"

class PacketToolbar {
public:
    // Creates the toolbar and the NIC combo box (listing the local adapters)
    // in the dialog.
    explicit PacketToolbar(HWND dialog);
    ~PacketToolbar();
    PacketToolbar(const PacketToolbar&) = delete;
    PacketToolbar& operator=(const PacketToolbar&) = delete;

    // The button table, in toolbar order.
    static const std::vector<WINDOW::ToolbarButton>& Buttons();

    // Applies the flags and modes to the buttons and the combo box.
    void UpdateButtons();
    // 18440/18450 set the dump column (binary/ascii), 18460/18470 the bytes
    // per line (32/16); other ids change nothing.
    void SetViewMode(int id);
    // Selects the adapter of that exact name; no change when it is missing.
    void SelectNic(std::wstring name);
    // Moves the combo box over the button's rectangle, 8 pixels in on
    // either side and centred on the text height.
    static void PlaceNicCombo(HWND combo, HWND toolbar, int buttonId);
    // Sizes the toolbar to its buttons and places the combo box again.
    void Resize();
    void SetIconSize(int key);

    WINDOW::Toolbar& Bar() { return *toolbar; }
    HWND Handle() const { return toolbar ? toolbar->Handle() : nullptr; }
    HWND NicCombo() const { return nicCombo; }
    std::wstring NicText() const;

    std::unique_ptr<WINDOW::Toolbar> toolbar;
    HWND nicCombo = nullptr;
    bool capturing = false;
    bool idle = false;
    bool hasRows = false;
    bool hasData = false;
    unsigned byteWidthMode = 0;  // 0: 32 bytes a line, 1: 16
    unsigned dumpMode = 0;       // 0: binary column, 1: ascii column

private:
    // The combo box's font; it lives as long as the combo box.
    HFONT _font = nullptr;
};

// The friendly names of the local adapters of both families, each once.
std::unordered_set<std::wstring> GetAdapterNames();
