#pragma once
// Menus built from the string table.

#include <windows.h>

#include <string>
#include <vector>

namespace WINDOW {

// The text of a string resource (empty when missing).
std::wstring LoadResourceString(int id, HINSTANCE instance = nullptr);

// Builds a popup whose caption and items are strings of the string table
// and inserts it into the menu at the position. Each item's command id is
// its string id; -2 in the list is a separator and -1 ends the list.
// Returns the popup, or null when it could not be inserted.
HMENU InsertResourceMenu(HMENU menu, int position, int captionId, const std::vector<int>& items,
                         HINSTANCE instance = nullptr);

// A tool window's popup in the menu bar of its frame while the window is
// active: inserted before the Window menu "ウィンドウ(&W)" (position 3 when
// there is none), into the frame's own menu so that the states the frame
// gave its items stay. A popup already in the bar is returned as it is.
HMENU InsertFrameMenu(HWND frame, HMENU popup, int captionId, const std::vector<int>& items,
                      HINSTANCE instance = nullptr);
// Takes the popup off the frame's menu bar and destroys it; null afterwards.
void RemoveFrameMenu(HWND frame, HMENU& popup);

}  // namespace WINDOW
