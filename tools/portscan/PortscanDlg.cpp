#include "tools/portscan/PortscanDlg.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "foundation/Clipboard.h"
#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"
#include "foundation/ShellUtil.h"
#include "foundation/SqliteDb.h"
#include "foundation/Trace.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/ListView.h"
#include "foundation/window/WindowUtil.h"
#include "net/IPAddrConverter.h"
#include "resources/portscan_ids.h"
#include "results/HtmlPage.h"
#include "settings/IniFile.h"

namespace {

PortscanDlg* g_scan = nullptr;

constexpr wchar_t kScanError[] = L"ポートスキャン中にエラーが発生しました。";
constexpr wchar_t kNoRows[] = L"結果一覧にデータがありません。";
constexpr int kColumnWidths[PORTSCAN::kResultColumnCount] = {100, 130, 60, 40, 40};
constexpr int kIPv6AddressWidth = 250;
// The results of a run are stored and listed in batches: the first result
// that comes at least this long after the last batch asks the window's thread
// for the next one. The timer shows the job being posted (and takes results
// too, should no message come).
constexpr UINT_PTR kFlushTimer = 1;
constexpr UINT kFlushMs = 100;
constexpr DWORD kListStyles = LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP;
// The controls that follow the window's size, in their recorded order.
constexpr int kLayoutIds[] = {IDC_PSC_LIST,  IDC_PSC_PROGRESS, IDC_PSC_STATUS, IDC_PSC_CANCEL,
                              IDC_PSC_CLOSE, IDC_PSC_CLIP,     IDC_PSC_BROWSE};

const std::map<int, std::wstring>& Questions() {
    static const std::map<int, std::wstring> table = {
        {IDC_PSC_BROWSE, L"結果一覧をブラウザに表示します。\nよろしいですか？"},
        {IDC_PSC_CLIP, L"結果一覧をクリップします。\nよろしいですか？"},
        {IDC_PSC_CANCEL, L"ポートスキャンを中止します。\nよろしいですか？"},
        {IDC_PSC_CLOSE, L"ポートスキャンを終了します。\nよろしいですか？"},
    };
    return table;
}

// Keeps the handle of the box a question opens: the first dialog of this
// thread that gets WM_INITDIALOG while the watch lasts. MessageBox makes its
// box before its loop runs anything else, so no other dialog comes first.
class BoxWatch {
public:
    explicit BoxWatch(HWND& box) : _box(box), _outer(t_watch) {
        _box = nullptr;
        t_watch = this;
        _hook = SetWindowsHookExW(WH_CALLWNDPROC, &BoxWatch::_sent, nullptr, GetCurrentThreadId());
    }
    ~BoxWatch() {
        if (_hook) UnhookWindowsHookEx(_hook);
        t_watch = _outer;
    }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

private:
    static LRESULT CALLBACK _sent(int code, WPARAM wParam, LPARAM lParam) {
        BoxWatch* watch = t_watch;
        if (code == HC_ACTION && watch && !watch->_found) {
            const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
            if (sent->message == WM_INITDIALOG) {
                watch->_box = sent->hwnd;
                watch->_found = true;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline thread_local BoxWatch* t_watch = nullptr;
    HWND& _box;
    BoxWatch* _outer;
    HHOOK _hook = nullptr;
    bool _found = false;
};

int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM order) {
    const auto& rows = *reinterpret_cast<const std::vector<int>*>(order);
    const auto place = [&rows](LPARAM n) {
        return n >= 0 && static_cast<size_t>(n) < rows.size() ? rows[static_cast<size_t>(n)] : 0;
    };
    const int x = place(a), y = place(b);
    return x > y ? 1 : x < y ? -1 : 0;
}

}  // namespace

PortscanDlg* PortscanDlg::Current() { return g_scan; }

PortscanDlg::PortscanDlg() : BaseMdiChild(true), _results(WM_COMMAND, IDC_PSC_RESULT) {
    g_scan = this;
    _firstFocusId = IDC_PSC_CLOSE;
    _messages.SetHandler(WM_INITDIALOG, &PortscanDlg::_on_init, this);
    _messages.SetHandler(WM_COMMAND, &PortscanDlg::_on_command, this);
    _messages.SetHandler(WM_NOTIFY, &PortscanDlg::_on_notify, this);
    _messages.SetHandler(WM_USER + 1, &PortscanDlg::_on_set_text, this);
    _messages.SetHandler(WM_TIMER, &PortscanDlg::_on_timer, this);
}

PortscanDlg::~PortscanDlg() {
    StopScan();
    if (g_scan == this) g_scan = nullptr;
}

INT_PTR CALLBACK PortscanDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!g_scan) return FALSE;
    if (message == WM_INITDIALOG) g_scan->_hwnd = hwnd;
    if (g_scan->_hwnd != hwnd) return FALSE;
    return g_scan->_messages.Invoke(hwnd, message, wParam, lParam);
}

INT_PTR PortscanDlg::_on_init(HWND hwnd, UINT, WPARAM, LPARAM) {
    _results.Open(hwnd);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    _status = GetDlgItem(hwnd, IDC_PSC_STATUS);
    _list = GetDlgItem(hwnd, IDC_PSC_LIST);
    _progress = GetDlgItem(hwnd, IDC_PSC_PROGRESS);
    _initialSize = {0, 0};
    _placed.clear();
    SendMessageW(hwnd, DM_SETDEFID, IDC_PSC_CLOSE, 0);
    return TRUE;
}

int PortscanDlg::_box(const std::wstring& text, UINT type) { return MessageBox(text, nullptr, type); }

bool PortscanDlg::_confirm(int id) {
    if (!SYSTEM::IsEnterKeyDown()) return true;
    auto question = Questions().find(id);
    if (question == Questions().end()) return true;
    // The box is kept while it is open: another box (of another window) may
    // open over it, and the end of the run answers this one only.
    const HWND outer = _question;
    SYSTEM::ScopeExit restore([this, outer] { _question = outer; });
    BoxWatch watch(_question);
    return _box(question->second, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void PortscanDlg::_answer_open_question() {
    if (!_question || !IsWindow(_question)) return;
    SendMessageW(std::exchange(_question, nullptr), WM_COMMAND, IDNO, 0);
}

INT_PTR PortscanDlg::_on_command(HWND, UINT, WPARAM wParam, LPARAM) {
    const int id = LOWORD(wParam);
    switch (id) {
    case IDC_PSC_RESULT:
        if (_busy) {
            _flush_results();
            _show_posting();
        }
        return TRUE;
    case IDC_PSC_FINISH:
        _finish();
        return TRUE;
    case IDC_PSC_CANCEL:
    case IDC_PSC_CLOSE:
    case IDC_PSC_CLIP:
    case IDC_PSC_BROWSE:
    case IDCANCEL:
        break;
    default:
        return FALSE;
    }
    if (HIWORD(wParam) != BN_CLICKED) return TRUE;
    if (!_confirm(id)) return TRUE;
    switch (id) {
    case IDC_PSC_CANCEL: Cancel(); break;
    case IDC_PSC_CLOSE:
    case IDCANCEL: Close(); break;
    case IDC_PSC_CLIP: CopyToClipboard(); break;
    case IDC_PSC_BROWSE: ShowInBrowser(); break;
    default: break;
    }
    return TRUE;
}

INT_PTR PortscanDlg::_on_notify(HWND, UINT, WPARAM, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->hwndFrom == _list && header->code == LVN_COLUMNCLICK)
        Sort(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
    return FALSE;
}

INT_PTR PortscanDlg::_on_set_text(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    // DM_SETDEFID has the same number: it carries no text and is the dialog
    // manager's.
    if (!lParam || !wParam) return FALSE;
    SetWindowTextW(reinterpret_cast<HWND>(wParam), reinterpret_cast<const wchar_t*>(lParam));
    return TRUE;
}

INT_PTR PortscanDlg::_on_timer(HWND, UINT, WPARAM wParam, LPARAM) {
    if (wParam != kFlushTimer) return FALSE;
    if (_busy) {
        _flush_results();
        _show_posting();
    }
    return TRUE;
}

LRESULT PortscanDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: {
        if (_busy && (wParam == SIZE_RESTORED || wParam == SIZE_MINIMIZED || wParam == SIZE_MAXIMIZED))
            EnableOtherWindows(false);
        _layout();
        break;
    }
    case WM_GETMINMAXINFO:
        if (_initialSize.cx > 0) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.x = _initialSize.cx;
            info->ptMinTrackSize.y = _initialSize.cy;
        }
        break;
    case WM_CLOSE:
        Close();
        return 0;
    default:
        break;
    }
    return BaseMdiChild::WindowProc(hwnd, message, wParam, lParam);
}

void PortscanDlg::_layout() {
    if (!_child || !_hwnd) return;
    RECT window{};
    GetWindowRect(_child, &window);
    const SIZE size{window.right - window.left, window.bottom - window.top};
    if (_initialSize.cx == 0) {
        if (!_list) return;
        _initialSize = size;
        for (int id : kLayoutIds) {
            HWND control = GetDlgItem(_hwnd, id);
            RECT r{};
            GetWindowRect(control, &r);
            MapWindowPoints(nullptr, _hwnd, reinterpret_cast<POINT*>(&r), 2);
            _placed.push_back({control, r});
        }
    }
    RECT client{};
    GetClientRect(_child, &client);
    MoveWindow(_hwnd, 0, 0, client.right, client.bottom, TRUE);
    const int dx = std::max(0L, size.cx - _initialSize.cx);
    const int dy = std::max(0L, size.cy - _initialSize.cy);
    for (size_t i = 0; i < _placed.size(); ++i) {
        const RECT& r = _placed[i].rect;
        int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
        switch (kLayoutIds[i]) {
        case IDC_PSC_LIST: w += dx, h += dy; break;
        case IDC_PSC_PROGRESS:
        case IDC_PSC_STATUS: y += dy, w += dx; break;
        case IDC_PSC_CANCEL:
        case IDC_PSC_CLOSE: x += dx, y += dy; break;
        default: y += dy; break;
        }
        MoveWindow(_placed[i].control, x, y, w, h, TRUE);
    }
}

// ---- the run -------------------------------------------------------------------

void PortscanDlg::StartScan(std::vector<std::wstring> addresses, std::vector<std::wstring> names,
                            std::vector<int> ports, int tcp, int udp, int timeoutMs, int threads, int intervalMs,
                            int onlyOpen) {
    if (_busy || !_hwnd) return;
    _tcp = tcp, _udp = udp, _timeout = timeoutMs, _threads = threads, _interval = intervalMs, _onlyOpen = onlyOpen;
    _ipv6 = false;
    names.resize(addresses.size());
    auto targets = std::make_shared<PORTSCAN::ScanTargets>();
    _addresses.clear();
    _names.clear();
    for (size_t i = 0; i < addresses.size(); ++i) {
        IP::IPAddr address(addresses[i], IP::PAD_NONE);
        if (!address.IsValid()) continue;
        targets->addresses.push_back(address.GetSockaddr());
        if (address.GetFamily() == AF_INET6) _ipv6 = true;
        _addresses.push_back(std::move(addresses[i]));
        _names.push_back(std::move(names[i]));
    }
    _ports.clear();
    for (int port : ports)
        if (port >= 0 && port <= 65535) _ports.push_back(port), targets->ports.push_back(static_cast<unsigned>(port));
    _targets = targets;

    if (!_prepare_result_list()) {
        _box(L"ポートスキャンの初期処理でエラーが発生しました。", MB_ICONERROR);
        return;
    }
    if (_addresses.empty() || _ports.empty()) return;

    _total = static_cast<int>(_addresses.size() * _ports.size());
    SendMessageW(_progress, PBM_SETRANGE32, 0, _total);
    SendMessageW(_progress, PBM_SETSTEP, 1, 0);
    ShowWindow(_progress, SW_SHOW);
    EnableOtherWindows(false);
    if (_owner) _owner->UpdateToolbar(false);

    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        _errorText = L"ソケットの初期化に失敗しました。";
        PostMessageW(_hwnd, WM_COMMAND, IDC_PSC_FINISH, 0);
        return;
    }
    _socketStarted = true;
    _busy = true;
    _set_busy(false, true);
    SetTimer(_hwnd, kFlushTimer, kFlushMs, nullptr);

    PortScanParameters p;
    p.targets = _targets;
    p.tcp = _tcp != 0;
    p.udp = _udp != 0;
    p.timeoutMs = static_cast<unsigned>(std::max(1, _timeout));
    p.intervalMs = static_cast<unsigned>(std::max(1, _interval));
    p.threads = static_cast<unsigned>(std::max(1, _threads));
    _runFailed = false;
    _runCancelled = false;
    _run.reset();
    try {
        _run = std::make_unique<PortScanRun>(*this, p);
    } catch (const std::exception&) {
        _error = true;
        _errorText = kScanError;
        PostMessageW(_hwnd, WM_COMMAND, IDC_PSC_FINISH, 0);
    }
}

bool PortscanDlg::_prepare_result_list() {
    _total = 0;
    _completed = 0;
    _socketStarted = _busy = _cancelled = _error = false;
    _errorText.clear();
    _sort.Reset();
    _rowOrder.clear();
    _results.Clear();
    _posting = -1;
    _shownPosting = -1;
    _lastFlush = GetTickCount();

    SendMessageW(_list, LVM_DELETEALLITEMS, 0, 0);
    HWND header = reinterpret_cast<HWND>(SendMessageW(_list, LVM_GETHEADER, 0, 0));
    while (header && SendMessageW(header, HDM_GETITEMCOUNT, 0, 0) > 0) SendMessageW(_list, LVM_DELETECOLUMN, 0, 0);
    SendMessageW(_list, LVM_SETEXTENDEDLISTVIEWSTYLE, kListStyles, kListStyles);
    for (int i = 0; i < PORTSCAN::kResultColumnCount; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = i == 0 && _ipv6 ? kIPv6AddressWidth : kColumnWidths[i];
        column.pszText = const_cast<wchar_t*>(PORTSCAN::kResultColumnTitles[i]);
        column.iSubItem = i;
        SendMessageW(_list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    SendMessageW(_progress, PBM_SETRANGE32, 0, 0);
    SendMessageW(_progress, PBM_SETSTEP, 1, 0);
    SendMessageW(_progress, PBM_SETPOS, 0, 0);
    ShowWindow(_progress, SW_SHOW);

    SYSTEM::SqliteDb* db = SYSTEM::SqliteDb::Instance(L"");
    if (!db || !db->IsReady()) return false;
    if (_table) _table->Release();
    _table = std::make_unique<PORTSCAN::ResultTable>(*db);
    return _table->Create();
}

// A pool thread: the result waits for the window's thread.
void PortscanDlg::Result(const PortScanResult& result) {
    // Soon after a batch the timer takes the next one.
    _results.Post(result, GetTickCount() - _lastFlush.load() >= kFlushMs);
}

// The run thread: the status line names the job being posted (shown by the
// window's thread).
void PortscanDlg::Posting(int hostIndex, int portIndex) {
    _posting = (static_cast<long long>(hostIndex) << 32) | static_cast<unsigned>(portIndex);
}

// The run thread, last: the window's thread finishes the run.
void PortscanDlg::Finished(const PortScanOutcome& outcome) {
    _runFailed = outcome.failed;
    _runCancelled = outcome.cancelled;
    HWND dialog = _hwnd;
    if (dialog && IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, IDC_PSC_FINISH, 0);
}

void PortscanDlg::_show_posting() {
    const long long posting = _posting.load();
    if (posting < 0 || posting == _shownPosting || _cancelled) return;
    _shownPosting = posting;
    const auto host = static_cast<size_t>(posting >> 32);
    const auto port = static_cast<size_t>(posting & 0xFFFFFFFF);
    if (host >= _addresses.size() || port >= _ports.size()) return;
    wchar_t text[1200];
    swprintf_s(text, L"ポートスキャン実行中。 --%s(%d)--", _addresses[host].c_str(), _ports[port]);
    _set_status(text);
}

void PortscanDlg::_flush_results() {
    const std::vector<PortScanResult> batch = _results.Take();
    SYSTEM::ScopeExit flushed([this] { _lastFlush = GetTickCount(); });
    if (batch.empty()) return;
    _completed += static_cast<int>(batch.size());
    SendMessageW(_progress, PBM_SETPOS, static_cast<WPARAM>(_completed), 0);

    std::vector<PORTSCAN::ResultRow> rows;
    rows.reserve(batch.size());
    for (const auto& r : batch) {
        if (_onlyOpen && r.tcp != PORTSCAN::PROBE_OPEN && r.udp != PORTSCAN::PROBE_OPEN) continue;
        if (r.hostIndex < 0 || static_cast<size_t>(r.hostIndex) >= _addresses.size() || r.portIndex < 0 ||
            static_cast<size_t>(r.portIndex) >= _ports.size())
            continue;
        PORTSCAN::ResultRow row;
        row.address = _addresses[static_cast<size_t>(r.hostIndex)];
        row.host = _names[static_cast<size_t>(r.hostIndex)];
        row.port = _ports[static_cast<size_t>(r.portIndex)];
        row.tcp = PORTSCAN::MarkText(r.tcp);
        row.udp = PORTSCAN::MarkText(r.udp);
        row.sortAddress =
            IP::IPAddr(_targets->addresses[static_cast<size_t>(r.hostIndex)]).ToPaddedText(IP::PAD_ZERO);
        rows.push_back(std::move(row));
    }
    if (rows.empty()) return;
    if (!_table) {
        _error = true;
        return;
    }

    int number = static_cast<int>(SendMessageW(_list, LVM_GETITEMCOUNT, 0, 0));
    SendMessageW(_list, LVM_SETITEMCOUNT, static_cast<WPARAM>(number) + rows.size(), 0);
    SendMessageW(_list, WM_SETREDRAW, FALSE, 0);
    const bool batched = _table->BeginBatch();
    int last = -1;
    for (const auto& row : rows) {
        if (!_table->Insert(number, row)) {
            _error = true;
            continue;
        }
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = number;
        item.pszText = const_cast<wchar_t*>(row.address.c_str());
        item.lParam = number;
        const int index = static_cast<int>(SendMessageW(_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        ++number;
        if (index < 0) continue;
        WINDOW::SetListCellText(_list, index, 1, row.host);
        WINDOW::SetListCellText(_list, index, 2, std::to_wstring(row.port));
        WINDOW::SetListCellText(_list, index, 3, row.tcp);
        WINDOW::SetListCellText(_list, index, 4, row.udp);
        last = index;
    }
    if (batched && !_table->EndBatch()) _error = true;
    SendMessageW(_list, WM_SETREDRAW, TRUE, 0);
    if (last >= 0) SendMessageW(_list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(last), FALSE);
    InvalidateRect(_list, nullptr, FALSE);
}

void PortscanDlg::Cancel() {
    EnableWindow(GetDlgItem(_hwnd, IDC_PSC_CANCEL), FALSE);
    if (_run) _run->Cancel();
    _cancelled = true;
    _set_status(L"ポートスキャン中止中。");
}

void PortscanDlg::StopScan() {
    if (!_run) return;
    _run->Cancel();
    _run->Join();
    _run.reset();
    if (_hwnd && IsWindow(_hwnd)) KillTimer(_hwnd, kFlushTimer);
    if (_list && IsWindow(_list)) {
        _flush_results();
    } else {
        _results.Clear();
    }
    if (_socketStarted) {
        WSACleanup();
        _socketStarted = false;
    }
    _busy = false;
}

void PortscanDlg::_finish() {
    // A question still open belongs to the run that has ended: it is
    // answered "いいえ", so a cancel asked for during the run does nothing now.
    _answer_open_question();
    if (_run) {
        _run->Join();
        _run.reset();
    }
    KillTimer(_hwnd, kFlushTimer);
    // Every job has ended: what it handed over is stored before the run ends.
    _flush_results();
    if (_runFailed) _error = true;
    if (_runCancelled) _cancelled = true;
    if (_error) {
        // A failed run keeps no rows in the table; the list shows what came.
        if (_table) _table->Clear();
        _set_status(L"エラーが発生したため、ポートスキャンを中止しました。");
        _errorText = kScanError;
    } else if (_busy) {
        _set_status(_cancelled ? L"ポートスキャンを中止しました。" : L"ポートスキャンが終了しました。");
    }
    if (_table) _table->Release();
    _busy = false;
    SendMessageW(_progress, PBM_SETPOS, static_cast<WPARAM>(_total), 0);
    Sort(-1);
    if (_socketStarted) {
        WSACleanup();
        _socketStarted = false;
    }
    _refresh_host_names();
    _set_busy(false, false);
    ShowWindow(_progress, SW_HIDE);
    EnableOtherWindows(true);
    if (_owner) _owner->UpdateToolbar(true);
    if (!_errorText.empty()) {
        RedrawWindow(_child, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        _box(_errorText, MB_ICONERROR);
    }
    SetFocus(GetDlgItem(_hwnd, IDC_PSC_CLOSE));
}

void PortscanDlg::_set_status(const std::wstring& text) {
    if (_status) SetWindowTextW(_status, text.c_str());
}

void PortscanDlg::_set_busy(bool keepFrame, bool busy) {
    SetClassLongPtrW(_child ? _child : _hwnd, GCLP_HCURSOR,
                     reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW)));
    SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
    int defaultId = IDC_PSC_CLOSE;
    if (!keepFrame) {
        if (_owner) _owner->EnableMenuBar(!busy);
        EnableWindow(GetDlgItem(_hwnd, IDC_PSC_CANCEL), busy);
        if (busy) defaultId = IDC_PSC_CANCEL;
    } else {
        EnableWindow(GetDlgItem(_hwnd, IDC_PSC_CANCEL), FALSE);
    }
    for (int id : {IDC_PSC_CLOSE, IDC_PSC_CLIP, IDC_PSC_BROWSE}) EnableWindow(GetDlgItem(_hwnd, id), !busy);
    SendMessageW(_hwnd, DM_SETDEFID, 0, 0);
    SendMessageW(_hwnd, DM_SETDEFID, static_cast<WPARAM>(defaultId), 0);
    HWND button = GetDlgItem(_hwnd, defaultId);
    if (IsWindowEnabled(button))
        SendMessageW(_hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
}

// ---- sort and name refresh ----------------------------------------------------------

void PortscanDlg::Sort(int column) {
    if (_busy || _error || !_table) return;
    const int rows = static_cast<int>(SendMessageW(_list, LVM_GETITEMCOUNT, 0, 0));
    if (rows <= 0) return;
    PORTSCAN::SortOrder order = _sort;
    if (column < 0) order.Default();
    else order.Click(column);
    std::vector<int> numbers;
    if (!_table->Order(order, numbers)) {
        _box(L"結果一覧のソート中にエラーが発生しました。", MB_ICONERROR);
        return;
    }
    _sort = order;
    _rowOrder.assign(static_cast<size_t>(rows), 0);
    for (size_t place = 0; place < numbers.size(); ++place) {
        const int n = numbers[place];
        if (n >= 0 && n < rows) _rowOrder[static_cast<size_t>(n)] = static_cast<int>(place);
    }
    SendMessageW(_list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(_list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&_rowOrder), reinterpret_cast<LPARAM>(&CompareRows));
    SendMessageW(_list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(_list, nullptr, TRUE);
}

void PortscanDlg::_refresh_host_names() {
    if (_error || !_hostSource || !_table) return;
    std::vector<std::wstring> addresses, names;
    if (!_hostSource(addresses, names) || addresses.size() != _addresses.size() || names.size() != addresses.size())
        return;
    const int rows = static_cast<int>(SendMessageW(_list, LVM_GETITEMCOUNT, 0, 0));
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (names[i] == _names[i]) continue;
        if (!_table->UpdateHost(addresses[i], names[i])) {
            _error = true;
            _errorText = kScanError;
            return;
        }
        _names[i] = names[i];
        SendMessageW(_list, WM_SETREDRAW, FALSE, 0);
        for (int row = 0; row < rows; ++row)
            if (WINDOW::ListCellText(_list, row, 0) == addresses[i]) WINDOW::SetListCellText(_list, row, 1, names[i]);
        SendMessageW(_list, WM_SETREDRAW, TRUE, 0);
    }
    InvalidateRect(_list, nullptr, TRUE);
}

// ---- clipboard, browser, cancel and close ---------------------------------------------

std::vector<std::vector<std::wstring>> PortscanDlg::Rows() const {
    std::vector<std::vector<std::wstring>> rows;
    const int count = static_cast<int>(SendMessageW(_list, LVM_GETITEMCOUNT, 0, 0));
    rows.reserve(static_cast<size_t>(std::max(0, count)));
    for (int row = 0; row < count; ++row) {
        std::vector<std::wstring> cells;
        for (int i = 0; i < PORTSCAN::kResultColumnCount; ++i) cells.push_back(WINDOW::ListCellText(_list, row, i));
        rows.push_back(std::move(cells));
    }
    return rows;
}

void PortscanDlg::CopyToClipboard() {
    const auto rows = Rows();
    if (rows.empty()) {
        _box(kNoRows, MB_OK);
        return;
    }
    _set_busy(true, true);
    std::wstring error;
    const int code = SYSTEM::CopyTextToClipboard(_hwnd, PORTSCAN::ClipboardText(rows), error);
    _set_busy(true, false);
    if (code == SYSTEM::CLIPBOARD_OK) _box(L"結果一覧をクリップしました。", MB_OK);
    else _box(error, MB_ICONERROR);
}

void PortscanDlg::ShowInBrowser() {
    const auto rows = Rows();
    if (rows.empty()) {
        _box(kNoRows, MB_OK);
        return;
    }
    _set_busy(true, true);
    SYSTEM::ScopeExit ready([this] { _set_busy(true, false); });
    const std::wstring path = SYSTEM::ProgramFile(L"corvale.html");
    try {
        HTML::PageFile page(path);
        page.Buffer() = PORTSCAN::HtmlPageText(rows);
        page.Finish();
    } catch (const std::wstring& text) {
        _box(text, MB_ICONERROR);
        return;
    } catch (const wchar_t* text) {
        _box(text, MB_ICONERROR);
        return;
    }
    std::wstring browser;
    if (_browserSource) {
        browser = _browserSource();
    } else {
        IniFile ini;
        browser = ini.ReadString(SETTINGKEY::Browser);
    }
    SYSTEM::OpenInBrowser(browser, path);
}

void PortscanDlg::Close() {
    if (_busy) return;
    CloseMdiChild();
}
