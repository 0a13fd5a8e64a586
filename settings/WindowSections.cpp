#include "settings/WindowSections.h"

#include <windows.h>

#include <algorithm>

#include "foundation/Dpi.h"
#include "foundation/StringUtil.h"
#include "net/ValueValidator.h"
#include "settings/DisplayItems.h"
#include "settings/SettingKeys.h"

namespace {

BOOL CALLBACK FindPrimary(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY))
        *reinterpret_cast<RECT*>(data) = info.rcWork;
    return TRUE;
}

// The work area of the primary monitor; all zero when none is flagged.
RECT PrimaryWorkArea() {
    RECT work{};
    EnumDisplayMonitors(nullptr, nullptr, FindPrimary, reinterpret_cast<LPARAM>(&work));
    return work;
}

}  // namespace

WindowPointSection::WindowPointSection() {
    RECT work = PrimaryWorkArea();
    _init(work.right - work.left, work.bottom - work.top, SYSTEM::PrimaryMonitorDpi());
}

WindowPointSection::WindowPointSection(int width, int height, int dpi) { _init(width, height, dpi); }

void WindowPointSection::_init(int width, int height, int dpi) {
    name = L"WindowPoint";
    keys = {L"X", L"Y", L"W", L"H", L"STYLE", L"Monitors"};
    workWidth = width;
    workHeight = height;
    defaultW = std::min(workWidth, SYSTEM::ScaleForDpi(kDefaultWidth, dpi));
    defaultH = std::min(workHeight, SYSTEM::ScaleForDpi(kDefaultHeight, dpi));
    defaultX = std::max(0, (workWidth - SYSTEM::ScaleForDpi(kDefaultWidth, dpi)) / 2);
    defaultY = std::max(0, (workHeight - SYSTEM::ScaleForDpi(kDefaultHeight, dpi)) / 2);
}

bool WindowPointSection::IsValid(const std::wstring& key, const std::wstring& value) const {
    if (value.empty()) return true;
    if (key == L"Monitors") {
        // Numbers separated by ",".
        std::wstring_view rest = value;
        for (;;) {
            const size_t comma = rest.find(L',');
            if (!SECTION::IsSignedNumber(rest.substr(0, comma))) return false;
            if (comma == std::wstring_view::npos) return true;
            rest.remove_prefix(comma + 1);
        }
    }
    if (!SECTION::IsSignedNumber(value)) return false;
    if (key == L"STYLE") {
        bool negative = value[0] == L'-';
        int n = SECTION::SaturatingToInt(negative ? value.substr(1) : value);
        return negative ? n == 0 : n <= 2;
    }
    return true;
}

std::wstring WindowPointSection::GetDefault(const std::wstring& key) const {
    if (key == L"X") return std::to_wstring(defaultX);
    if (key == L"Y") return std::to_wstring(defaultY);
    if (key == L"W") return std::to_wstring(defaultW);
    if (key == L"H") return std::to_wstring(defaultH);
    if (key == L"STYLE") return L"0";
    return L"";
}

ListViewOrderSection::ListViewOrderSection() { name = L"ListViewOrder"; }

bool ListViewOrderSection::IsValid(const std::wstring&, const std::wstring& value) const {
    for (const auto& item : STRING::Split(value, L","))
        if (!FindDisplayItemByKey(item)) return false;
    return true;
}

std::wstring ListViewOrderSection::GetDefault(const std::wstring&) const {
    std::list<std::wstring> itemKeys;
    for (const auto& item : *GetDisplayItemValues()) itemKeys.push_back(item.key);
    return STRING::Join(itemKeys, L",");
}

ListViewColumnSection::ListViewColumnSection() {
    name = L"ListViewColumn";
    for (const auto& item : *GetDisplayItemValues()) keys.push_back(item.key + L"_Str");
}

bool ListViewColumnSection::IsValid(const std::wstring&, const std::wstring& value) const {
    return !value.empty() && value.size() <= 256;
}

std::wstring ListViewColumnSection::GetDefault(const std::wstring& key) const {
    if (!IsFixedKey(key)) return L"";
    for (const auto& item : *GetDisplayItemValues())
        if (item.key + L"_Str" == key) return item.title;
    return L"";
}

AccountSection::AccountSection() {
    name = L"Account";
    keys = SETTINGKEY::KeysOf(name);
}

bool AccountSection::IsValid(const std::wstring& key, const std::wstring& value) const {
    if (key == SETTINGKEY::AccountType.key) return SETTINGKEY::IsValidNumber(name, key, value);
    if (key == SETTINGKEY::UserName.key)
        return value.empty() || VALID::ValueValidator::IsNetBiosName(value.c_str(), value.size());
    // The enciphered form, or a plain password written by hand: it is read
    // as it is and stored enciphered at the next save.
    if (key == SETTINGKEY::PassWord.key) return true;
    if (key == SETTINGKEY::PassWordKey.key) return !value.empty();
    return true;
}

std::wstring AccountSection::GetDefault(const std::wstring& key) const { return SETTINGKEY::FileDefault(name, key); }
