#pragma once
// The main toolbar's button table and the groups of buttons that follow the
// active result window, paths under the system folder, and the programs
// that open web pages and text files.

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/window/Toolbar.h"

namespace APP {

// The 23 rows of the main toolbar in their order; separators have command
// id -1 and width 6.
const std::vector<WINDOW::ToolbarButton>& MainToolbarButtons();

// Button groups whose state follows the active result window.
const std::set<int>& ListButtonGroup();     // save list, browser, address form
const std::set<int>& DetailButtonGroup();   // host detail
const std::set<int>& MacButtonGroup();      // MAC re-acquisition
const std::set<int>& CompareButtonGroup();  // compare
// TB_ENABLEBUTTON for every id of a group.
void EnableButtonGroup(HWND toolbar, const std::set<int>& group, bool enable);

// The browser ([Corvale] "Browser", else the program for "http") and the
// editor ([Corvale] "Editor", else the program for ".txt").
struct ViewerPrograms {
    std::wstring browser;
    std::wstring editor;
};
ViewerPrograms& Viewers();
void LoadViewerPrograms(const std::wstring& settingsPath);

}  // namespace APP

namespace SYSTEM {
// The system folder joined with a relative path (a backslash is put
// between them unless the path starts with one); at most 260 characters.
std::wstring SystemDirectoryPath(const std::wstring& relative);
}  // namespace SYSTEM
