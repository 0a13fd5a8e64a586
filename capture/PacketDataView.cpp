#include "capture/PacketDataView.h"

#include "capture/PacketDlg.h"
#include "resources/capture_ids.h"

PacketDataView::PacketDataView(HWND dialog, PacketDlg* owner)
    : WINDOW::EditBox(dialog, IDC_PCP_DATA), WINDOW::WindowSubclass(dialog, IDC_PCP_DATA), _owner(owner) {
    SubclassEvents().Set(WM_RBUTTONUP, [this](HWND, UINT, WPARAM, LPARAM lParam) -> LRESULT {
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (_owner) _owner->ShowByteMenu(_hwnd, pt);
        return 0;
    });
}

std::wstring PacketDataView::Text(const PacketRecord& record, int mode) {
    const size_t bytes = mode == 1 ? 16 : 32;
    const size_t hexWidth = 3 * bytes;
    const std::wstring& hex = record.hexDump;
    const std::wstring& chars = record.textDump;
    const size_t lines = (hex.size() + hexWidth - 1) / hexWidth;
    std::wstring text;
    text.reserve(lines * (hexWidth + bytes + 3));
    for (size_t k = 0; k * hexWidth < hex.size(); ++k) {
        const size_t from = k * hexWidth;
        const size_t take = std::min(hexWidth, hex.size() - from);
        text.append(hex, from, take);
        text.append(hexWidth - take, L' ');
        text += L'\t';
        const size_t at = k * bytes;
        if (at < chars.size()) text.append(chars, at, std::min(bytes, chars.size() - at));
        text += L"\r\n";
    }
    return text;
}

void PacketDataView::Render(const PacketRecord* record) {
    if (record) _record = *record;
    SetText(Text(_record, _mode));
}

void PacketDataView::Clear() {
    _record = PacketRecord();
    SetText(L"");
}
