#pragma once
// The base of every search settings page: the three page operations, the
// input checks a page registers for its edit boxes, the report a failed
// check throws, and the questions asked only from the keyboard.

#include <windows.h>

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "foundation/window/Window.h"
#include "settings/SelConf.h"

// The failure of an input check: thrown, and called by whoever catches it.
// Calling it shows the message in an error box over the page and puts the
// focus back on the control concerned.
class InputError {
public:
    InputError(HWND page, std::wstring message, int controlId)
        : _page(page), _message(std::move(message)), _controlId(controlId) {}
    void operator()() const;
    const std::wstring& Message() const { return _message; }
    int ControlId() const { return _controlId; }

private:
    HWND _page;
    std::wstring _message;
    int _controlId;
};

// Watches one edit box and checks it when the focus leaves it.
class InputValueChecker : public WINDOW::WindowSubclass {
public:
    // Given the window that receives the focus; true means no check.
    using FocusFilter = std::function<bool(HWND)>;

    explicit InputValueChecker(HWND edit);
    ~InputValueChecker() override = default;

    virtual void OnFocusLost(HWND newFocus) = 0;

    // Replaces the program-wide filter (the search settings window sets it).
    static void SetFocusFilter(FocusFilter filter);
    static bool IsFiltered(HWND newFocus);
};

class SelConfDialog : public WINDOW::Dialog {
public:
    explicit SelConfDialog(HWND hwnd);
    // Drops the checkers, then destroys the page window.
    ~SelConfDialog() override;

    // Runs the registered checks in order; the first failure is thrown.
    virtual void Check();
    virtual void ReadConf(SelConf& conf) = 0;
    virtual void ShowConf(SelConf& conf) = 0;

    // A whole-number check of an edit box in [min, max]; limits the box to
    // the digits of the maximum. An empty message is "不正な値です。".
    void AddNumberCheck(int controlId, int min, int max, std::wstring message);
    // Registers the check and watches the edit box with a copy of it.
    void AddCheck(HWND edit, std::function<void()> check);

    [[noreturn]] static void ThrowInputError(HWND page, int controlId, const std::wstring& message);
    // The text of the window or of its nearest ancestor that has one.
    static std::wstring GetTitleText(HWND hwnd);
    // True at once unless Enter is down; then the question decides.
    bool Confirm(const std::wstring& question) const;

    // The number in an edit box as the number check reads it (leading
    // blanks and a sign allowed, trailing text ignored); false when the
    // text holds no 32-bit number.
    static bool ReadNumber(HWND edit, int& value);
    int GetNumber(int controlId) const;
    void SetNumber(int controlId, int value) const;

protected:
    INT_PTR OnDestroy(HWND, UINT, WPARAM, LPARAM);

    std::list<std::unique_ptr<InputValueChecker>> _checkers;
    std::list<std::function<void()>> _checks;
};

// Decimal digits of a value; 0 for 0.
unsigned CountDigits(unsigned value);
