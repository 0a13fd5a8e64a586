#include "capture/PacketListFile.h"

#include <commdlg.h>

#include "capture/PacketDataView.h"
#include "capture/PacketListText.h"
#include "capture/PacketListView.h"
#include "resources/resource_ids.h"

namespace {

constexpr wchar_t kCaption[] = L"パケットキャプチャ";
constexpr DWORD kPathChars = 261;
constexpr int kFileIcon = IDI_PACKET_CAPTURE;

}  // namespace

PacketListFile::PacketListFile(HWND owner, PacketListView* list, std::wstring path, PacketDataView* view)
    : _owner(owner), _list(list), _path(std::move(path)), _view(view) {
    _hwnd = owner;
    const std::wstring filter = std::wstring(L"CSVファイル(*.csv)") + L'\0' + L"*.csv" + L'\0' +
                                L"すべてのファイル(*.*)" + L'\0' + L"*.*";
    _dialog = std::make_unique<SYSTEM::OpenFileDlg>(_owner, L"csv", L"", filter);
}

PacketListFile::~PacketListFile() = default;

bool PacketListFile::Write(const std::wstring& path) {
    if (!_list) return false;
    return CAPTURE::WritePacketListFile(path, _list->Rows());
}

bool PacketListFile::Read(const std::wstring& path) {
    if (!_list) return false;
    std::deque<PacketRecord> rows;
    size_t taken = 0;
    switch (CAPTURE::ReadPacketListFile(path, rows, taken, PacketListView::kMaxRows)) {
    case CAPTURE::ListFileRead::OpenFailed: return false;
    case CAPTURE::ListFileRead::NoRow: throw 3;
    case CAPTURE::ListFileRead::Read: break;
    }
    if (_list->RowCount() > 0 &&
        MessageBox(L"一覧を削除して読み込みますか？", nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    _list->ClearRows();
    if (_view) _view->Clear();
    // Every packet of the file was numbered; the list keeps the newest.
    uint32_t number = static_cast<uint32_t>(taken - rows.size());
    for (auto& record : rows) record.number = ++number;
    _list->SetRunningNumber(static_cast<uint32_t>(taken));
    _list->AppendRows(std::move(rows));
    return true;
}

void PacketListFile::Save() {
    const std::wstring failed = L"一覧の保存に失敗しました。";
    wchar_t path[kPathChars] = {};
    // The save proposes the last file, or the default name.
    wcsncpy_s(path, _path.empty() ? L"packet_list" : _path.c_str(), _TRUNCATE);
    if (!_dialog->Show(path, kPathChars, kFileIcon, L"", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                                                             OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_ENABLEHOOK |
                                                             OFN_ENABLEINCLUDENOTIFY,
                       L"", false)) {
        if (CommDlgExtendedError() != 0) throw failed;
        return;
    }
    if (!Write(path)) throw failed;
    _path = path;
    MessageBox(L"一覧を保存しました。", kCaption, MB_ICONINFORMATION);
}

void PacketListFile::Load() {
    wchar_t path[kPathChars] = {};
    if (!_path.empty()) wcsncpy_s(path, _path.c_str(), _TRUNCATE);
    if (!_dialog->Show(path, kPathChars, kFileIcon, L"", OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                                                             OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLEHOOK |
                                                             OFN_ENABLEINCLUDENOTIFY,
                       L"", true)) {
        if (CommDlgExtendedError() != 0) MessageBox(L"一覧の読み込みに失敗しました。", kCaption, MB_ICONERROR);
        return;
    }
    bool read = false;
    try {
        read = Read(path);
    } catch (...) {
        MessageBox(L"一覧の読み込みに失敗しました。", kCaption, MB_ICONERROR);
        return;
    }
    _path = path;
    if (read) MessageBox(L"一覧を読み込みました。", kCaption, MB_ICONINFORMATION);
}
