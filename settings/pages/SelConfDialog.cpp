#include "settings/pages/SelConfDialog.h"

#include <commctrl.h>

#include <stdexcept>

#include "foundation/window/EnterKey.h"
#include "foundation/window/WindowUtil.h"

namespace {

InputValueChecker::FocusFilter& FocusFilterSlot() {
    static InputValueChecker::FocusFilter filter;
    return filter;
}

// An edit box's checker with its own copy of the check.
class EditBoxChecker : public InputValueChecker {
public:
    EditBoxChecker(HWND edit, std::function<void()> check) : InputValueChecker(edit), _check(std::move(check)) {}
    void OnFocusLost(HWND newFocus) override {
        if (IsFiltered(newFocus)) return;
        try {
            _check();
        } catch (const InputError& report) {
            report();
        }
    }

private:
    std::function<void()> _check;
};

}  // namespace

void InputError::operator()() const {
    SYSTEM::CenteredMessageBox(_page, _message, SelConfDialog::GetTitleText(_page), MB_ICONERROR);
    if (HWND control = GetDlgItem(_page, _controlId)) SetFocus(control);
}

InputValueChecker::InputValueChecker(HWND edit) : WINDOW::WindowSubclass(edit) {
    SubclassEvents().Set(WM_KILLFOCUS, [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
        OnFocusLost(reinterpret_cast<HWND>(wParam));
        return result;
    });
}

void InputValueChecker::SetFocusFilter(FocusFilter filter) { FocusFilterSlot() = std::move(filter); }

bool InputValueChecker::IsFiltered(HWND newFocus) {
    const FocusFilter& filter = FocusFilterSlot();
    return filter && filter(newFocus);
}

SelConfDialog::SelConfDialog(HWND hwnd) : WINDOW::Dialog(hwnd) {
    SetMsgHandler(WM_DESTROY, Handler([this](HWND h, UINT m, WPARAM w, LPARAM l) { return OnDestroy(h, m, w, l); }));
}

SelConfDialog::~SelConfDialog() {
    _checkers.clear();
    _checks.clear();
    if (IsWindow(_hwnd)) DestroyWindow(_hwnd);
}

INT_PTR SelConfDialog::OnDestroy(HWND, UINT, WPARAM, LPARAM) {
    // The edit boxes die after their page: their watchers go first.
    _checkers.clear();
    _checks.clear();
    return 1;
}

void SelConfDialog::Check() {
    for (const auto& check : _checks) {
        if (!check) throw std::bad_function_call();
        check();
    }
}

unsigned CountDigits(unsigned value) {
    unsigned digits = 0;
    while (value != 0) {
        ++digits;
        value /= 10;
    }
    return digits;
}

bool SelConfDialog::ReadNumber(HWND edit, int& value) {
    std::wstring text = SYSTEM::GetWindowTextString(edit);
    try {
        value = std::stoi(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int SelConfDialog::GetNumber(int controlId) const {
    int value = 0;
    return ReadNumber(GetDlgItem(_hwnd, controlId), value) ? value : 0;
}

void SelConfDialog::SetNumber(int controlId, int value) const {
    SetDlgItemTextW(_hwnd, controlId, std::to_wstring(value).c_str());
}

void SelConfDialog::AddNumberCheck(int controlId, int min, int max, std::wstring message) {
    if (message.empty()) message = L"不正な値です。";
    HWND edit = GetDlgItem(_hwnd, controlId);
    SendMessageW(edit, EM_LIMITTEXT, max > 0 ? CountDigits(static_cast<unsigned>(max)) : 0, 0);
    HWND page = _hwnd;
    AddCheck(edit, [page, edit, controlId, min, max, message] {
        int value = 0;
        if (!ReadNumber(edit, value) || value < min || value > max) ThrowInputError(page, controlId, message);
    });
}

void SelConfDialog::AddCheck(HWND edit, std::function<void()> check) {
    _checks.push_back(check);
    _checkers.push_back(std::make_unique<EditBoxChecker>(edit, std::move(check)));
}

void SelConfDialog::ThrowInputError(HWND page, int controlId, const std::wstring& message) {
    throw InputError(page, message, controlId);
}

std::wstring SelConfDialog::GetTitleText(HWND hwnd) {
    for (HWND w = hwnd; w; w = GetParent(w)) {
        if (GetWindowTextLengthW(w) >= 1) return SYSTEM::GetWindowTextString(w);
    }
    return L"";
}

bool SelConfDialog::Confirm(const std::wstring& question) const {
    if (!SYSTEM::IsEnterKeyDown()) return true;
    return SYSTEM::CenteredMessageBox(_hwnd, question, GetTitleText(_hwnd), MB_YESNO | MB_ICONQUESTION) == IDYES;
}
