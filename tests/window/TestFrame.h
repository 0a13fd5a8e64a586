#pragma once
// A small MDI frame for the window tests: it stands in for the main window
// (the owner of the tool windows) and pumps messages on request.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/window/BaseMdiChild.h"

class TestFrame : public MdiOwner {
public:
    TestFrame(int width = 960, int height = 750);
    ~TestFrame() override;

    HWND Frame() const { return _frame; }
    HWND Client() const { return _client; }

    void UpdateWindowMenu(UINT message) override { menuUpdates.push_back(message); }
    void EnableMenuBar(bool enable) override { menuBarEnabled = enable; }
    void SetCascaded(bool cascaded) override { this->cascaded = cascaded; }
    bool IsArranging() const override { return arranging; }
    HFONT GetDialogFont() const override { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

    std::vector<UINT> menuUpdates;
    bool menuBarEnabled = true;
    bool cascaded = true;
    bool arranging = false;

private:
    HWND _frame = nullptr;
    HWND _client = nullptr;
};

// Handles this thread's messages for `milliseconds`, then those that had
// already been posted when that time was up: it ends however many messages
// keep coming (a thread handing work over, a timer, paints), so a test that
// waits for something checks it between its messages, not only when the
// queue runs dry. For a wait, use PumpUntil.
void PumpMessages(DWORD milliseconds = 50);

// Handles this thread's messages until `done()` holds, checking it before
// the first and after every message (and every few milliseconds while none
// comes), for up to `limitMs`: whether it holds at the end. The limit is
// for a test that fails, not a time to wait: make it generous.
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 20000);

// What a test saw of a message box before it pressed a button in it.
struct SeenBox {
    bool seen = false;
    std::wstring caption;
    std::wstring text;
    RECT rect{};
};
// The message box (a top-level dialog) this thread shows now, or null.
HWND ShownBox();
// The visible dialog of `thread` that holds the control `controlId` (a
// progress dialog by its cancel button, say), looked for every 10 ms for up
// to `waitMs`; null if none came.
HWND FindThreadDialog(DWORD thread, int controlId, DWORD waitMs = 10000);
// Presses the button in the next message box that this thread shows; with
// a picture name, the screen is saved first while the box is up.
void AnswerNextBox(SeenBox* seen, int button, const std::wstring& screenshot = L"");

// The centre of a rectangle.
POINT CentreOf(const RECT& rc);

// Saves the whole screen as a PNG under the build tree (the tests' folder).
std::wstring SaveScreenshot(const std::wstring& name);

// The text of a list view's item and subitem (up to 255 characters).
std::wstring ListItemText(HWND list, int item, int subItem);
