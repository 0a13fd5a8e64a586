#pragma once
// A flat toolbar with tooltips whose buttons are icons in one of three
// sizes. Buttons that do not fit are hidden and offered through an overflow
// drop-down button at the end.

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace WINDOW {

// One row of a button table: a command with its icon resource and the text
// of its overflow menu entry and tooltip; a negative command id makes a
// separator whose width is the second field.
struct ToolbarButton {
    int command;
    int iconOrWidth;
    std::wstring text;
};

class Toolbar {
public:
    static constexpr int kControlId = 2800;
    // Not 28000: that id is the main menu's bulk address conversion, which a
    // click on the overflow button would otherwise open.
    static constexpr int kOverflowCommand = 28900;
    static constexpr int kOverflowIcon = 355;
    static constexpr int kFirstSeparatorId = 29000;

    // Icon-size key to pixels at 96 DPI: 0 = 16, 1 = 32, 2 = 48. The images
    // are these sizes scaled by the DPI of the toolbar's monitor.
    static const std::map<int, int>& IconSizeTable();

    static std::unique_ptr<Toolbar> Create(HWND parent, HINSTANCE instance);
    ~Toolbar();
    Toolbar(const Toolbar&) = delete;
    Toolbar& operator=(const Toolbar&) = delete;

    void SetButtons(const std::vector<ToolbarButton>& buttons);
    // Throws std::out_of_range for a key outside the table.
    void SetIconSize(int key);
    // The monitor's DPI changed (WM_DPICHANGED): the images are made again
    // at the size of the current key at the new DPI.
    void SetDpi(int dpi);
    int GetDpi() const { return _dpi; }
    // Lays the toolbar out over its parent's width, hiding the buttons that
    // do not fit.
    void Resize();
    // The overflow button's drop-down: a menu of the hidden buttons; the
    // choice reaches the owner as WM_COMMAND.
    void ShowDropDown(const NMTOOLBARW* notification, HWND owner);
    // The overflow menu: the hidden buttons in toolbar order, greyed when
    // disabled. The caller destroys it.
    HMENU BuildOverflowMenu() const;
    // Pixel width of the current icons.
    int GetIconSize() const;
    int GetIconSizeKey() const { return _key; }
    int GetTotalWidth() const { return _totalWidth; }
    HWND Handle() const { return _hwnd; }
    // The text of a command's button (for tooltips); empty when unknown.
    std::wstring GetButtonText(int command) const;
    bool IsButtonHidden(int command) const;
    // Shows or hides a button for good (not only while it does not fit);
    // the layout leaves a hidden button out.
    void SetButtonShown(int command, bool shown);

private:
    struct Entry {
        int command;
        std::wstring text;
        int separatorWidth;  // 0 for buttons
        int imageIndex;
        bool shown;
        bool separator;
    };

    Toolbar(HWND hwnd, HINSTANCE instance);
    void _compute_total_width();
    // Loads the icons of one size into its list, unless they are there.
    void _fill_image_list(int key);
    // The image size of a key at the current DPI.
    int _pixels(int key) const;
    void _create_image_lists();

    HWND _hwnd;
    HINSTANCE _instance;
    std::map<int, HIMAGELIST> _imageLists;
    std::vector<int> _icons;  // the icon resource of each image, in list order
    std::set<int> _filled;  // size keys whose list holds every icon
    std::map<int, int> _iconIndex;
    std::vector<Entry> _entries;
    int _overflowCommand = 0;
    int _key = 0;
    int _totalWidth = 0;
    int _dpi = 96;
};

}  // namespace WINDOW
