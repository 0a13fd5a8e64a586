#include "PagesTestSupport.h"

#include <commctrl.h>

#include "foundation/window/WindowBase.h"
#include "foundation/window/WindowUtil.h"
#include "settings/IniFile.h"
#include "settings/pages/DisplaySettingsStore.h"

namespace PAGES {

namespace {
BoxWatcher* g_watcher = nullptr;
Script* g_script = nullptr;

struct FindData {
    HWND found = nullptr;
    std::wstring caption;
    bool messageBox = false;
};

BOOL CALLBACK FindTopDialog(HWND hwnd, LPARAM param) {
    auto* data = reinterpret_cast<FindData*>(param);
    if (!IsWindowVisible(hwnd) || SYSTEM::GetClassNameString(hwnd) != L"#32770") return TRUE;
    if (data->messageBox) {
        // A message box: its text is static 0xFFFF and it has no list box.
        HWND text = GetDlgItem(hwnd, 0xFFFF);
        if (!text || SYSTEM::GetClassNameString(text) != L"Static") return TRUE;
        if (GetDlgItem(hwnd, 6110)) return TRUE;
    } else if (SYSTEM::GetWindowTextString(hwnd) != data->caption) {
        return TRUE;
    }
    data->found = hwnd;
    return FALSE;
}

// A modal dialog of this thread that is made but not shown yet: its owner is
// disabled already, and the dialog's loop shows it once the queue is empty.
// A timer that came due meanwhile (a busy machine) is handled first.
BOOL CALLBACK FindDialogToBeShown(HWND hwnd, LPARAM found) {
    if (IsWindowVisible(hwnd) || SYSTEM::GetClassNameString(hwnd) != L"#32770") return TRUE;
    HWND owner = GetWindow(hwnd, GW_OWNER);
    if (!owner || IsWindowEnabled(owner)) return TRUE;
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}
}  // namespace

BoxWatcher::BoxWatcher() {
    g_watcher = this;
    _timer = SetTimer(nullptr, 0, 40, &BoxWatcher::_tick);
}

BoxWatcher::~BoxWatcher() {
    KillTimer(nullptr, _timer);
    g_watcher = nullptr;
}

void CALLBACK BoxWatcher::_tick(HWND, UINT, UINT_PTR, DWORD) {
    BoxWatcher* self = g_watcher;
    if (!self) return;
    FindData data;
    data.messageBox = true;
    EnumThreadWindows(GetCurrentThreadId(), FindTopDialog, reinterpret_cast<LPARAM>(&data));
    HWND box = data.found;
    if (!box || GetPropW(box, L"answered")) return;
    SetPropW(box, L"answered", reinterpret_cast<HANDLE>(1));
    Box seen;
    seen.caption = SYSTEM::GetWindowTextString(box);
    seen.text = SYSTEM::GetWindowTextString(GetDlgItem(box, 0xFFFF));
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (SYSTEM::GetClassNameString(c) != L"Static") continue;
        HICON icon = reinterpret_cast<HICON>(SendMessageW(c, STM_GETICON, 0, 0));
        if (!icon) continue;
        if (icon == LoadIconW(nullptr, IDI_HAND)) seen.icon = MB_ICONERROR;
        if (icon == LoadIconW(nullptr, IDI_QUESTION)) seen.icon = MB_ICONQUESTION;
        if (icon == LoadIconW(nullptr, IDI_ASTERISK)) seen.icon = MB_ICONINFORMATION;
    }
    self->boxes.push_back(seen);
    if (!self->_screenshot.empty()) {
        RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot(self->_screenshot);
        self->_screenshot.clear();
    }
    int button = IDOK;
    if (!self->_answers.empty()) {
        button = self->_answers.front();
        self->_answers.pop_front();
    } else if (!GetDlgItem(box, IDOK)) {
        button = IDYES;
    }
    PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
}

void Script::Start() {
    g_script = this;
    _timer = SetTimer(nullptr, 0, 60, &Script::_tick);
}

bool Script::Run(DWORD timeoutMs) {
    Start();
    PumpUntil([this] { return Done(); }, timeoutMs);
    KillTimer(nullptr, _timer);
    g_script = nullptr;
    return Done();
}

void CALLBACK Script::_tick(HWND, UINT, UINT_PTR id, DWORD) {
    Script* self = g_script;
    if (!self || self->_busy) return;
    if (self->_steps.empty()) {
        KillTimer(nullptr, id);
        return;
    }
    // A step finds the windows as the user sees them: not before a dialog
    // being opened is shown.
    bool opening = false;
    EnumThreadWindows(GetCurrentThreadId(), FindDialogToBeShown, reinterpret_cast<LPARAM>(&opening));
    if (opening) return;
    auto step = std::move(self->_steps.front());
    self->_steps.pop_front();
    self->_busy = true;
    step();
    self->_busy = false;
}

HWND FindDialog(const std::wstring& caption) {
    FindData data;
    data.caption = caption;
    EnumThreadWindows(GetCurrentThreadId(), FindTopDialog, reinterpret_cast<LPARAM>(&data));
    return data.found;
}

void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void SetText(HWND dialog, int id, const std::wstring& text) {
    SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void SelectCombo(HWND dialog, int id, int index) {
    HWND combo = GetDlgItem(dialog, id);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

void ClickTab(HWND tab, int index) {
    RECT rc{};
    SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc));
    LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(tab, WM_LBUTTONUP, 0, at);
}

void FakeMain::FindNet(SelConf& conf) {
    auto tree = std::make_shared<ObjectVar>();
    conf.Save(tree);
    received.push_back(tree);
    SYSTEM::StoreDisplaySettings(conf, [this](const std::wstring& text, const wchar_t* caption, UINT type) {
        reports.push_back(Box{caption ? caption : L"", text, type & MB_ICONMASK});
        return (type & MB_YESNO) ? answer : IDOK;
    });
}

void FakeWorkgroups::Request(ListFn onList, FinishFn onFinish) {
    std::lock_guard<std::mutex> lock(_lock);
    _onList = std::move(onList);
    _onFinish = std::move(onFinish);
    _cancelled = false;
}

void FakeWorkgroups::Cancel() {
    std::lock_guard<std::mutex> lock(_lock);
    ++cancels;
    _cancelled = true;
}

void FakeWorkgroups::Deliver(std::list<std::wstring> names, bool finish, bool ignoreCancel) {
    ListFn onList;
    FinishFn onFinish;
    {
        std::lock_guard<std::mutex> lock(_lock);
        if (_cancelled && !ignoreCancel) return;
        onList = _onList;
        onFinish = _onFinish;
    }
    std::thread worker([&] {
        if (onList) onList(names);
        if (finish && onFinish) onFinish();
    });
    worker.join();
}

std::pair<IP::WorkgroupSource::ListFn, IP::WorkgroupSource::FinishFn> FakeWorkgroups::Callbacks() {
    std::lock_guard<std::mutex> lock(_lock);
    return {_onList, _onFinish};
}

TempSettings::TempSettings(const std::string& text) {
    _path = dir.Write(L"corvale5.ini", text);
    _oldIni = GetIniFilePath();
    _oldSettings = SYSTEM::GetSettingsFilePath();
    SetIniFilePath(_path);
    SYSTEM::SetSettingsFilePath(_path);
}

TempSettings::~TempSettings() {
    SetIniFilePath(_oldIni);
    SYSTEM::SetSettingsFilePath(_oldSettings);
}

std::wstring TempSettings::Read(const std::wstring& section, const std::wstring& key,
                                const std::wstring& fallback) const {
    wchar_t buffer[2048] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), fallback.c_str(), buffer, 2048, _path.c_str());
    return buffer;
}

}  // namespace PAGES
