#include "capture/PacketToolbar.h"

#include <commctrl.h>

#include "net/AdapterList.h"
#include "resources/capture_ids.h"

namespace {

// The separator whose place the NIC combo box takes: the toolbar's third
// button.
constexpr int kNicPlaceId = WINDOW::Toolbar::kFirstSeparatorId;

void SetButton(HWND toolbar, int id, bool enabled, bool checked) {
    SendMessageW(toolbar, TB_ENABLEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(enabled ? TRUE : FALSE, 0));
    SendMessageW(toolbar, TB_CHECKBUTTON, static_cast<WPARAM>(id), MAKELPARAM(checked ? TRUE : FALSE, 0));
}

}  // namespace

const std::vector<WINDOW::ToolbarButton>& PacketToolbar::Buttons() {
    static const std::vector<WINDOW::ToolbarButton> table = {
        {IDT_PCP_START, IDI_PCP_START, L"監視開始"},
        {IDT_PCP_STOP, IDI_PCP_STOP, L"監視停止"},
        {-1, 400, L""},
        {-1, 6, L""},
        {IDT_PCP_SETTINGS, IDI_PCP_SETTINGS, L"監視設定"},
        {-1, 6, L""},
        {IDT_PCP_SAVE, IDI_PCP_SAVE, L"保存"},
        {IDT_PCP_LOAD, IDI_PCP_LOAD, L"読込"},
        {-1, 6, L""},
        {IDT_PCP_CLIP, IDI_PCP_CLIP, L"クリップ"},
        {IDT_PCP_CLEAR, IDI_PCP_CLEAR, L"クリア"},
        {IDT_PCP_BINARY, IDI_PCP_BINARY, L"バイナリー表示"},
        {IDT_PCP_ASCII, IDI_PCP_ASCII, L"アスキー表示"},
        {-1, 6, L""},
        {IDT_PCP_32BYTE, IDI_PCP_32BYTE, L"32バイト表示"},
        {IDT_PCP_16BYTE, IDI_PCP_16BYTE, L"16バイト表示"},
    };
    return table;
}

std::unordered_set<std::wstring> GetAdapterNames() {
    std::unordered_set<std::wstring> names;
    for (USHORT family : {static_cast<USHORT>(AF_INET), static_cast<USHORT>(AF_INET6)}) {
        std::vector<IP::AdapterInfo> adapters;
        if (!IP::AdapterList::Read(family, adapters)) return names;
        for (const auto& adapter : adapters) names.insert(adapter.friendlyName);
    }
    return names;
}

PacketToolbar::PacketToolbar(HWND dialog) {
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
    toolbar = WINDOW::Toolbar::Create(dialog, instance);
    if (!toolbar) return;
    toolbar->SetButtons(Buttons());
    _font = CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"ＭＳ ゴシック");
    nicCombo = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_SORT | CBS_DROPDOWNLIST,
                               0, 0, 0, 0, toolbar->Handle(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PCP_NIC)), instance, nullptr);
    PlaceNicCombo(nicCombo, toolbar->Handle(), kNicPlaceId);
    if (_font) SendMessageW(nicCombo, WM_SETFONT, reinterpret_cast<WPARAM>(_font), TRUE);
    SendMessageW(nicCombo, CB_RESETCONTENT, 0, 0);
    // Inserted at the end: the sort style does not reorder inserted items.
    for (const auto& name : GetAdapterNames()) {
        const LRESULT count = SendMessageW(nicCombo, CB_GETCOUNT, 0, 0);
        SendMessageW(nicCombo, CB_INSERTSTRING, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(name.c_str()));
    }
    SendMessageW(nicCombo, CB_SETCURSEL, 0, 0);
    UpdateButtons();
}

PacketToolbar::~PacketToolbar() {
    if (nicCombo && IsWindow(nicCombo)) DestroyWindow(nicCombo);
    if (_font) DeleteObject(_font);
}

void PacketToolbar::PlaceNicCombo(HWND combo, HWND toolbar, int buttonId) {
    if (!combo || !toolbar) return;
    TEXTMETRICW metrics{};
    if (HDC dc = GetDC(toolbar)) {
        GetTextMetricsW(dc, &metrics);
        ReleaseDC(toolbar, dc);
    }
    RECT rc{};
    SendMessageW(toolbar, TB_GETRECT, static_cast<WPARAM>(buttonId), reinterpret_cast<LPARAM>(&rc));
    const int inset = ((rc.bottom - rc.top) - metrics.tmHeight) / 2;
    rc.left += 8;
    rc.right -= 8;
    rc.top += inset;
    rc.bottom -= inset;
    MoveWindow(combo, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

void PacketToolbar::Resize() {
    if (!toolbar) return;
    toolbar->Resize();
    PlaceNicCombo(nicCombo, toolbar->Handle(), kNicPlaceId);
}

void PacketToolbar::SetIconSize(int key) {
    if (!toolbar) return;
    if (WINDOW::Toolbar::IconSizeTable().count(key) == 0) key = 0;
    toolbar->SetIconSize(key);
    Resize();
}

void PacketToolbar::UpdateButtons() {
    if (!toolbar) return;
    HWND tb = toolbar->Handle();
    toolbar->SetButtonShown(IDT_PCP_START, !capturing);
    toolbar->SetButtonShown(IDT_PCP_STOP, capturing);
    SetButton(tb, IDT_PCP_SETTINGS, idle, false);
    SetButton(tb, IDT_PCP_LOAD, idle, false);
    for (int id : {IDT_PCP_SAVE, IDT_PCP_CLIP, IDT_PCP_CLEAR}) SetButton(tb, id, hasRows, false);
    SetButton(tb, IDT_PCP_BINARY, hasRows, hasRows && dumpMode == 0);
    SetButton(tb, IDT_PCP_ASCII, hasRows, hasRows && dumpMode == 1);
    SetButton(tb, IDT_PCP_32BYTE, hasData, hasData && byteWidthMode == 0);
    SetButton(tb, IDT_PCP_16BYTE, hasData, hasData && byteWidthMode == 1);
    EnableWindow(nicCombo, idle ? TRUE : FALSE);
    // Showing start or stop may move the combo box's place.
    PlaceNicCombo(nicCombo, tb, kNicPlaceId);
    UpdateWindow(tb);
    InvalidateRect(nicCombo, nullptr, TRUE);
    UpdateWindow(nicCombo);
}

void PacketToolbar::SetViewMode(int id) {
    switch (id) {
    case IDT_PCP_BINARY: dumpMode = 0; break;
    case IDT_PCP_ASCII: dumpMode = 1; break;
    case IDT_PCP_32BYTE: byteWidthMode = 0; break;
    case IDT_PCP_16BYTE: byteWidthMode = 1; break;
    default: break;
    }
    UpdateButtons();
}

void PacketToolbar::SelectNic(std::wstring name) {
    const LRESULT index = SendMessageW(nicCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(name.c_str()));
    if (index != CB_ERR) SendMessageW(nicCombo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::wstring PacketToolbar::NicText() const {
    const int length = GetWindowTextLengthW(nicCombo);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(nicCombo, text.data(), length + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}
