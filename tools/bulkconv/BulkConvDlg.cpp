#include "tools/bulkconv/BulkConvDlg.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <system_error>

#include "foundation/Trace.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/OpenFileDlg.h"
#include "foundation/window/WindowUtil.h"
#include "net/LookupTimeouts.h"
#include "net/ValueValidator.h"
#include "resources/bulk_convert_ids.h"
#include "resources/resource_ids.h"

namespace {

BulkConvDlg* g_bulk = nullptr;

const wchar_t* const kName = L"BulkConvDlg::OnConvert";
const wchar_t* const kStopCaption = L"変換中止";
const wchar_t* const kBadPath = L"%sの入力内容に誤りがあります。\n使用できない文字や、文字数(1～260)を確認してください。";
constexpr size_t kPathLimit = 1023;

std::wstring Format(const wchar_t* pattern, const std::wstring& value) {
    std::wstring text = pattern;
    const size_t at = text.find(L"%s");
    if (at != std::wstring::npos) text.replace(at, 2, value);
    return text;
}

std::wstring FieldText(HWND dialog, int id) {
    std::wstring text = SYSTEM::GetWindowTextString(GetDlgItem(dialog, id));
    if (text.size() > kPathLimit) text.resize(kPathLimit);
    return text;
}

}  // namespace

// ---- the conversion thread --------------------------------------------------

std::unique_ptr<BulkConvDlg::ConvThread> BulkConvDlg::ConvThread::start(std::shared_ptr<PROGRESS::Sink> sink,
                                                                        const std::wstring& source,
                                                                        const std::wstring& destination,
                                                                        std::function<void()> done) {
    sink->SetStatusText(L"読込中...");
    auto context = std::make_shared<ConvContext>(source, destination, sink, ConvContext::kThreads, CP_ACP,
                                                 IP::GetReverseLookupTimeout());
    std::unique_ptr<ConvThread> conversion(new ConvThread(context));
    ConvThread* self = conversion.get();
    // The thread holds the context itself: the window may drop this object
    // only after joining it.
    conversion->_thread = std::thread([self, context, done = std::move(done)] {
        BULKCONV::Outcome outcome = BULKCONV::Outcome::LookupFailed;
        try {
            outcome = context->Run();
        } catch (const std::exception&) {
            CV_TRACE(L"BulkConvDlg::ConvThread", L"変換失敗");
        }
        self->_outcome = outcome;
        self->_finished = true;
        if (done) done();
    });
    return conversion;
}

BulkConvDlg::ConvThread::~ConvThread() {
    if (_thread.joinable()) _thread.join();
}

void BulkConvDlg::ConvThread::Cancel() {
    if (!_finished) _context->Cancel();
}

// ---- the window -------------------------------------------------------------

BulkConvDlg::BulkConvDlg() : BaseMdiChild(false) {
    g_bulk = this;
    _firstFocusId = IDC_BCV_SOURCE;
    _events.SetHandler(WM_INITDIALOG, &BulkConvDlg::OnInitDialog, this);
    _events.SetHandler(WM_COMMAND, &BulkConvDlg::OnCommand, this);
}

BulkConvDlg::~BulkConvDlg() {
    if (_conversion) _conversion->Cancel();
    _conversion.reset();
    if (g_bulk == this) g_bulk = nullptr;
}

BulkConvDlg* BulkConvDlg::Current() { return g_bulk; }

INT_PTR CALLBACK BulkConvDlg::DlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    BulkConvDlg* self = g_bulk;
    if (!self) return 0;
    if (message == WM_INITDIALOG) self->_hwnd = hwnd;
    if (self->_hwnd != hwnd) return 0;
    return self->_events.Invoke(hwnd, message, wParam, lParam);
}

LRESULT BulkConvDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Escape in the window comes to the MDI child: the dialog closes it.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && lParam == 0 && _hwnd && IsWindow(_hwnd)) {
        SendMessageW(_hwnd, WM_COMMAND, wParam, 0);
        return 0;
    }
    return BaseMdiChild::WindowProc(hwnd, message, wParam, lParam);
}

INT_PTR BulkConvDlg::OnInitDialog(HWND hwnd, UINT, WPARAM, LPARAM) {
    _hwnd = hwnd;
    InitCommonControls();
    _commands.clear();
    _commands[IDC_BCV_SOURCE_BROWSE] = [this](WORD, LPARAM) { OnSrcBrowse(); };
    _commands[IDC_BCV_DESTINATION_BROWSE] = [this](WORD, LPARAM) { OnDestBrowse(); };
    _commands[IDOK] = [this](WORD, LPARAM) { OnConvert(); };
    _commands[IDCANCEL] = [this](WORD, LPARAM) { OnClose(); };
    for (int id : {IDC_BCV_SOURCE, IDC_BCV_DESTINATION})
        SendDlgItemMessageW(hwnd, id, EM_LIMITTEXT, kPathLimit, 0);
    return 1;
}

INT_PTR BulkConvDlg::OnCommand(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    auto it = _commands.find(LOWORD(wParam));
    if (it == _commands.end()) return 0;
    it->second(HIWORD(wParam), lParam);
    return 1;
}

void BulkConvDlg::OnSrcBrowse() { BrowseFile(IDC_BCV_SOURCE, IDC_BCV_SOURCE_LABEL, true); }

void BulkConvDlg::OnDestBrowse() { BrowseFile(IDC_BCV_DESTINATION, IDC_BCV_DESTINATION_LABEL, false); }

// The destination may be a new file: only its folder has to exist.
void BulkConvDlg::BrowseFile(int editId, int labelId, bool open) {
    if (!_fileDialog) _fileDialog = std::make_unique<SYSTEM::OpenFileDlg>(_child);
    wchar_t path[kPathLimit + 1] = {};
    lstrcpynW(path, FieldText(_hwnd, editId).c_str(), static_cast<int>(kPathLimit + 1));
    const std::wstring title = SYSTEM::GetWindowTextString(GetDlgItem(_hwnd, labelId));
    DWORD flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_EXPLORER |
                  OFN_ENABLEINCLUDENOTIFY;
    if (open) flags |= OFN_FILEMUSTEXIST;
    _fileDialog->Show(path, kPathLimit + 1, IDI_BULK_CONVERT, title, flags, L"", open);
    SetDlgItemTextW(_hwnd, editId, path);
}

void BulkConvDlg::_select(int id) {
    HWND field = GetDlgItem(_hwnd, id);
    SetFocus(field);
    SendMessageW(field, EM_SETSEL, 0, -1);
}

bool BulkConvDlg::CheckPath(int id, std::wstring& text) {
    text = FieldText(_hwnd, id);
    const bool source = id == IDC_BCV_SOURCE;
    if (!source && id != IDC_BCV_DESTINATION) return true;
    const std::wstring label =
        SYSTEM::GetWindowTextString(GetDlgItem(_hwnd, source ? IDC_BCV_SOURCE_LABEL : IDC_BCV_DESTINATION_LABEL));
    std::wstring file = text, folder = text;
    PathStripPathW(file.data());
    file.resize(wcslen(file.c_str()));
    PathRemoveFileSpecW(folder.data());
    folder.resize(wcslen(folder.c_str()));
    const wchar_t* message = nullptr;
    if (text.empty()) message = L"%sが未入力です。";
    else if (!VALID::ValueValidator::IsFileName(text.c_str())) message = kBadPath;
    else if (file.empty() || !VALID::ValueValidator::IsPlainFileName(file.c_str())) message = kBadPath;
    else if (source && (!PathFileExistsW(text.c_str()) || PathIsDirectoryW(text.c_str())))
        message = L"%sに指定したファイルが存在しません。";
    else if (!source && folder.empty()) message = kBadPath;
    else if (!source && !PathIsDirectoryW(folder.c_str())) message = L"%sに指定したフォルダが存在しません。";
    else if (!source && PathIsDirectoryW(text.c_str())) message = kBadPath;
    if (!message) return true;
    MessageBox(Format(message, label), kStopCaption, MB_ICONERROR);
    _select(id);
    return false;
}

void BulkConvDlg::OnConvert() {
    std::wstring source, destination;
    if (!CheckPath(IDC_BCV_SOURCE, source) || !CheckPath(IDC_BCV_DESTINATION, destination)) return;
    // One file under two names (letter case, a relative path, a link) would
    // be lost while it is read.
    if (source == destination || BULKCONV::IsSameFile(source, destination)) {
        MessageBox(L"変換元ファイルを変換先ファイルには指定できません。", nullptr, MB_ICONERROR);
        _select(IDC_BCV_DESTINATION);
        return;
    }
    if (PathFileExistsW(destination.c_str())) {
        const size_t slash = destination.find_last_of(L'\\');
        const std::wstring name = slash == std::wstring::npos ? destination : destination.substr(slash + 1);
        if (MessageBox(Format(L"変換先ファイル %s は既に存在します。\n上書きしますか？", name), nullptr,
                       MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
            _select(IDC_BCV_DESTINATION);
            return;
        }
    }
    if (!SYSTEM::ConfirmOnEnterKey(L"IPアドレス一括変換を開始します。\nよろしいですか？", _hwnd)) return;

    // A cancelled earlier run may still be stopping its last lookups.
    _conversion.reset();
    auto dialog = std::make_shared<BulkConvhProgressDialog>(100);
    _progress = dialog;
    // The run starts once the dialog is up; the cancel button stops it, and
    // the dialog closes when it has ended.
    PROGRESS::FunctionWork work(
        [this, source, destination](std::shared_ptr<PROGRESS::Sink> sink, std::function<void()> done) {
            _conversion = ConvThread::start(std::move(sink), source, destination, std::move(done));
        },
        [this] {
            if (_conversion) _conversion->Cancel();
        });
    try {
        WINDOW::ProgressDialog::Run(dialog, work, kName, _instance ? _instance : GetModuleHandleW(nullptr),
                                    _mdiClient);
        if (dialog->IsCancelled()) {
            _lastOutcome = BULKCONV::Outcome::Cancelled;
            return;
        }
        if (_conversion) _lastOutcome = _conversion->Outcome();
    } catch (const std::system_error&) {
        _lastOutcome = BULKCONV::Outcome::LookupFailed;
    }
    CV_TRACE(kName, L"変換終了");
    switch (_lastOutcome) {
    case BULKCONV::Outcome::Written:
        if (MessageBox(L"変換結果を表示しますか？", L"変換完了", MB_YESNO | MB_ICONQUESTION) == IDYES)
            SYSTEM::ShellOpen(destination);
        break;
    case BULKCONV::Outcome::Cancelled: break;
    case BULKCONV::Outcome::NoAddress:
        MessageBox(BULKCONV::OutcomeMessage(_lastOutcome), L"変換完了", MB_ICONINFORMATION);
        break;
    default: MessageBox(BULKCONV::OutcomeMessage(_lastOutcome), kStopCaption, MB_ICONERROR); break;
    }
}

void BulkConvDlg::OnClose() {
    if (!SYSTEM::ConfirmOnEnterKey(L"IPアドレス一括変換を終了します。\nよろしいですか？", _hwnd)) return;
    if (!CanClose()) return;
    if (_mdiClient && _child) SendMessageW(_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(_child), 0);
    _child = nullptr;
}
