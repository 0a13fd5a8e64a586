#include "HostDlg.h"

#include <commctrl.h>

#include <algorithm>
#include <mutex>
#include <regex>

#include "foundation/StringUtil.h"
#include "foundation/Synchronization.h"
#include "foundation/SystemQueries.h"
#include "foundation/Trace.h"
#include "foundation/window/EnterKey.h"
#include "net/NameResolution.h"
#include "net/NetQueries.h"
#include "net/PortProbe.h"
#include "settings/DisplayItems.h"
#include "settings/IniFile.h"
#include "tools/hostdetail/DetailInfoWorker.h"
#include "tools/hostdetail/GetTimeWorker.h"
#include "tools/hostdetail/RemoteShutdown.h"
#include "tools/hostdetail/UpdateHostWorker.h"
#include "tools/hostdetail/WakeOnLan.h"
#include "tools/msgsend/SendMsgDlg.h"

namespace {

// Result columns the window reads.
constexpr int kColIpv4 = 0, kColNet = 1, kColIpv6 = 2, kColUser = 5;

const wchar_t* const kClockPlaceholder = L"----/--/-- --：--：--(GMT)";

const std::map<int, std::wstring>& ConfirmTexts() {
    static const std::map<int, std::wstring> texts = {
        {3350, L"ホスト詳細を終了します。\rよろしいですか？"},
        {3120, L"ホストの情報を再取得します。\rよろしいですか？"},
        {3410, L"詳細情報を取得します。\rよろしいですか？"},
    };
    return texts;
}

const int kEnableList[] = {3120, 3260, 3270, 3410, 3380, 3230, 3290, 3300, 3420, 3350};
const std::pair<int, int> kFieldFromColumn[] = {{3010, 1}, {3190, 3}, {3130, 12}, {3140, 14},
                                                {3210, 4}, {3220, 6}, {3160, 0},  {3170, 2}};

// The objects of windows that are gone. Each is deleted on the window
// thread once its job threads have ended (so nothing waits for them there),
// or at the latest when the program ends, after they are joined.
class ClosedWindows {
public:
    static ClosedWindows& Instance() {
        static ClosedWindows instance;
        return instance;
    }
    ~ClosedWindows() { DeleteAll(); }
    void Add(std::unique_ptr<HostDlg> window) {
        std::lock_guard<std::mutex> hold(_lock);
        _windows.push_back(std::move(window));
    }
    // Deletes the objects whose threads have all ended.
    void Sweep() {
        std::vector<std::unique_ptr<HostDlg>> done;
        {
            std::lock_guard<std::mutex> hold(_lock);
            for (auto& w : _windows)
                if (w->RunningThreads() == 0) done.push_back(std::move(w));
            _windows.erase(std::remove(_windows.begin(), _windows.end(), nullptr), _windows.end());
        }
    }
    void DeleteAll() {
        std::vector<std::unique_ptr<HostDlg>> all;
        {
            std::lock_guard<std::mutex> hold(_lock);
            all.swap(_windows);
        }
    }

private:
    std::mutex _lock;
    std::vector<std::unique_ptr<HostDlg>> _windows;
};

// The open windows, owned until their window is destroyed.
std::map<HostDlg*, std::unique_ptr<HostDlg>>& OpenWindows() {
    static std::map<HostDlg*, std::unique_ptr<HostDlg>> windows;
    return windows;
}

}  // namespace

// What a refresh learnt of the network for the window's thread to show.
struct HostDlg::FoundNet {
    bool reachable = false;
    bool wksta = false, server = false;
    std::wstring os, group, comment;
};

HostDlg::HostDlg(int lparam, RowTexts texts, int detailKind, int searchMode)
    : BaseMdiChild(false), _texts(std::move(texts)), _lparam(lparam), _detailKind(detailKind), _searchMode(searchMode) {
    if (SYSTEM::GetTracePath().empty()) SYSTEM::ApplyDefaultTracePath();
    _firstFocusId = 3350;
    _channel = std::make_shared<Channel>(kQueued);
    _events.SetHandler(WM_INITDIALOG, &HostDlg::_on_init, this);
    _events.SetHandler(WM_COMMAND, &HostDlg::_on_command, this);
    _events.SetHandler(kQueued, &HostDlg::_on_queued, this);
    _events.Set(WM_CLOSE, [this](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        CloseMdiChild();
        return 1;
    });
    _events.SetHandler(WM_DESTROY, &HostDlg::_on_destroy, this);
}

HostDlg::~HostDlg() {
    _stop = true;
    _channel->Close();
    for (auto job : {static_cast<Worker*>(_timeJob.get()), static_cast<Worker*>(_updateJob.get()),
                     static_cast<Worker*>(_detailJob.get())})
        if (job) job->Cancel();
    for (std::thread* t : {&_refreshThread, &_timeThread, &_detailThread})
        if (t->joinable()) t->join();
    for (auto& t : _retired)
        if (t.joinable()) t.join();
}

HostDlg* HostDlg::Open(std::unique_ptr<HostDlg> window, HWND mdiClient, const std::wstring& title, MdiOwner* owner) {
    ClosedWindows::Instance().Sweep();
    HostDlg* self = window.get();
    OpenWindows()[self] = std::move(window);
    HWND child = self->RegistMdiChild(GetModuleHandleW(nullptr), mdiClient, L"IDD_HST", title, kTemplate,
                                      &HostDlg::StaticDlgProc, kIcon, false, owner);
    if (!child || !self->_hwnd) {
        OpenWindows().erase(self);
        return nullptr;
    }
    self->Refresh(false);
    return self;
}

void HostDlg::JoinClosed() { ClosedWindows::Instance().DeleteAll(); }

std::thread HostDlg::_spawn(std::function<void()> body) {
    auto running = _running;
    ++*running;
    return std::thread([running, body = std::move(body)] {
        body();
        --*running;
    });
}

INT_PTR CALLBACK HostDlg::StaticDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    static std::map<HWND, HostDlg*> windows;
    if (message == WM_INITDIALOG) {
        auto* self = dynamic_cast<HostDlg*>(reinterpret_cast<BaseMdiChild*>(lParam));
        if (!self) return 0;
        self->_hwnd = hwnd;
        windows[hwnd] = self;
    }
    auto it = windows.find(hwnd);
    if (it == windows.end()) return 0;
    HostDlg* self = it->second;
    if (message == WM_NCDESTROY) {
        windows.erase(it);
        self->_hwnd = nullptr;
        self->_retire_window();
        return 0;
    }
    return self->_events.Invoke(hwnd, message, wParam, lParam);
}

// ---- set-up and commands ----------------------------------------------------

INT_PTR HostDlg::_on_init(HWND hwnd, UINT, WPARAM, LPARAM) {
    _hwnd = hwnd;
    _channel->Open(hwnd);
    _userPage.Reset(11);
    _hostPage.Reset(12);
    InitCommonControls();
    const std::pair<int, bool> radios[] = {{3260, true}, {3270, false}, {3290, false}, {3300, true}, {3420, false}};
    for (auto [id, on] : radios) SendDlgItemMessageW(hwnd, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    _admin = SYSTEM::IsAdministratorsMember();
    _msgCommand = SYSTEM::GetMsgExePath();
    if (!_admin) EnableWindow(GetDlgItem(hwnd, 3290), FALSE);
    if (!_msgCommand) EnableWindow(GetDlgItem(hwnd, 3420), FALSE);
    _commands.clear();
    _commands[3120] = [this](unsigned short, long) { Refresh(true); };
    _commands[3260] = [this](unsigned short, long) { ShowDetailPage(0); };
    _commands[3270] = [this](unsigned short, long) { ShowDetailPage(1); };
    _commands[3410] = [this](unsigned short, long) { FetchDetails(); };
    for (int id : {3290, 3300, 3420}) _commands[id] = [this](unsigned short, long) { UpdateSendButton(); };
    _commands[3230] = [this](unsigned short, long) { OnSend(); };
    _commands[3350] = [this](unsigned short, long) { CloseMdiChild(); };
    return 1;
}

bool HostDlg::_confirm(int id) {
    auto it = ConfirmTexts().find(id);
    if (it == ConfirmTexts().end() || !SYSTEM::IsEnterKeyDown()) return true;
    return MessageBox(it->second, nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

INT_PTR HostDlg::_on_command(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    auto it = _commands.find(LOWORD(wParam));
    if (it == _commands.end()) return 0;
    if (!_confirm(LOWORD(wParam))) return 0;
    it->second(HIWORD(wParam), static_cast<long>(lParam));
    return 1;
}

INT_PTR HostDlg::_on_queued(HWND, UINT, WPARAM, LPARAM) {
    _channel->RunQueued();
    return 1;
}

bool HostDlg::CanClose() {
    EnableControls(false);
    EnableControls(true);
    return true;
}

INT_PTR HostDlg::_on_destroy(HWND, UINT, WPARAM, LPARAM) {
    _stop = true;
    _channel->Close();
    if (_busy) {
        // The other windows were greyed for this one's work.
        _busy = false;
        if (_owner) _owner->EnableMenuBar(true);
        if (_owner) _owner->UpdateToolbar(true);
        HWND first = GetWindow(_mdiClient, GW_CHILD);
        for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT))
            if (w != _child) EnableWindow(w, TRUE);
    }
    for (auto job : {static_cast<Worker*>(_timeJob.get()), static_cast<Worker*>(_updateJob.get()),
                     static_cast<Worker*>(_detailJob.get())})
        if (job) job->Cancel();
    auto callbacks = std::move(closeCallbacks);
    closeCallbacks.clear();
    for (auto& callback : callbacks)
        if (callback) callback();
    return 0;
}

void HostDlg::_retire_window() {
    auto it = OpenWindows().find(this);
    if (it == OpenWindows().end()) return;
    std::unique_ptr<HostDlg> self = std::move(it->second);
    OpenWindows().erase(it);
    ClosedWindows::Instance().Add(std::move(self));
}

// ---- fields -----------------------------------------------------------------

std::wstring HostDlg::_text(int id) const {
    HWND control = GetDlgItem(_hwnd, id);
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(wcslen(text.c_str()));
    return text;
}

void HostDlg::_set_text(int id, const std::wstring& text) { SetDlgItemTextW(_hwnd, id, text.c_str()); }

bool HostDlg::_checked(int id) const { return SendDlgItemMessageW(_hwnd, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

std::vector<std::wstring> HostDlg::ReadField(int id) {
    const std::wstring text = _text(id);
    if (id == 3010 || id == 3130 || id == 3140 || id == 3220) return {text};
    return STRING::Split(text, L",");
}

bool HostDlg::ValidateField(int id, std::vector<std::wstring>* items) {
    const std::vector<std::wstring> read = ReadField(id);
    if (items) *items = read;
    if (read.empty()) return false;
    int kind = 0;
    switch (id) {
    case 3010: return ValidateHostVec(read, _searchMode, false).size() == read.size();
    case 3130:
    case 3220: return ValidateTextGrpOs(read[0].c_str(), false);
    case 3160:
    case 3170: {
        int mode = _searchMode;
        if (_searchMode == VALID::SEARCH_ROUTE && ((id == 3160) == _routeAddress)) mode = VALID::SEARCH_PING;
        return ValidateIpVec(read, mode, kind, false).size() == read.size();
    }
    case 3190: return ValidateMacVec(read, false).size() == read.size();
    case 3210: return ValidateVendorVec(read, false).size() == read.size();
    default: return true;
    }
}

bool HostDlg::IsControlAllowed(int id) const {
    if (id == 3290) return _admin;
    if (id == 3420) return _msgCommand;
    return true;
}

void HostDlg::EnableControls(bool enable) {
    HCURSOR cursor = LoadCursorW(nullptr, enable ? IDC_ARROW : IDC_WAIT);
    if (_mdiClient) SetClassLongPtrW(_mdiClient, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
    SetClassLongPtrW(_hwnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
    POINT at;
    if (GetCursorPos(&at)) SetCursorPos(at.x, at.y);
    for (int id : kEnableList) EnableWindow(GetDlgItem(_hwnd, id), enable && IsControlAllowed(id));
    if (enable) {
        const bool host = ValidateField(3010);
        const bool v4 = ValidateField(3160);
        const bool v6 = ValidateField(3170);
        if (!host && !v4 && !v6 && !ValidateField(3190)) EnableWindow(GetDlgItem(_hwnd, 3120), FALSE);
        if (!host) EnableWindow(GetDlgItem(_hwnd, 3410), FALSE);
        UpdateSendButton();
    }
    if (_owner) _owner->UpdateToolbar(enable);
    InvalidateRect(_hwnd, nullptr, TRUE);
    UpdateWindow(_hwnd);
}

void HostDlg::UpdateSendButton() {
    bool target = false;
    if (_checked(3290)) target = ValidateField(3010);
    else if (_checked(3300)) target = ValidateField(3190);
    else if (_checked(3420)) target = ValidateField(3010) || ValidateField(3160) || ValidateField(3170);
    EnableWindow(GetDlgItem(_hwnd, 3230), target && IsWindowEnabled(GetDlgItem(_hwnd, 3350)));
}

bool HostDlg::IsUnresolvedHostText() {
    const auto items = ReadField(3010);
    if (items.empty()) return false;
    static const std::wregex pattern(L"^(?!\\((不明|未解決|未応答)\\)$)\\(.+\\)$");
    return std::regex_match(items[0], pattern);
}

void HostDlg::_set_busy(bool busy) {
    _busy = busy;
    EnableOtherWindows(!busy);
    EnableControls(!busy);
}

// ---- refresh ----------------------------------------------------------------

bool HostDlg::_is_host_reachable(const std::wstring& host, int searchMode, HANDLE stop) {
    if (host.empty() || !ValidateTextHost(host.c_str(), searchMode, false)) return false;
    IP::AddressResolver resolved;
    IP::ResolveHostName(resolved, 60000, host, stop);
    if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return false;
    if (resolved.isLocal) return true;
    IP::PortProbe probe(host, {135, 445, 139});
    if (probe.addr.si_family != AF_INET && probe.addr.si_family != AF_INET6) return false;
    for (unsigned short port : probe.ports)
        if (probe.Connect(port)) return true;
    return false;
}

void HostDlg::_retire(std::thread& thread) {
    if (thread.joinable()) _retired.push_back(std::move(thread));
}

void HostDlg::Refresh(bool userRequested) {
    if (_detailJob) {
        _detailJob->Cancel();
        _retire(_detailThread);
        _detailJob.reset();
    }
    if (_updateJob) _updateJob->Cancel();
    _retire(_refreshThread);
    _set_busy(true);
    std::vector<std::wstring> hosts, ipv4, ipv6, macs;
    if (userRequested) {
        EnableWindow(GetDlgItem(_hwnd, 3120), FALSE);
        _set_text(3120, L"取得中");
        // A field that holds anything but valid items does not drive the search.
        if (!ValidateField(3010, &hosts)) hosts.clear();
        if (!ValidateField(3160, &ipv4)) ipv4.clear();
        if (!ValidateField(3170, &ipv6)) ipv6.clear();
        if (!ValidateField(3190, &macs)) macs.clear();
    } else {
        for (auto [id, column] : kFieldFromColumn) {
            auto it = _texts.find(column);
            _set_text(id, it == _texts.end() ? L"" : it->second);
        }
        if (_searchMode == VALID::SEARCH_ROUTE) {
            auto it = _texts.find(kColIpv4);
            _routeAddress = it == _texts.end() || it->second.empty();
        }
        auto it = _texts.find(kColNet);
        _hostName = it == _texts.end() ? L"" : it->second.substr(0, 1023);
        _reset_details();
        _show_selected_page();
        _set_text(3240, kClockPlaceholder);
    }
    _stop = false;
    const bool gaveAddress = !hosts.empty() || !ipv4.empty() || !ipv6.empty();
    auto channel = _channel;
    std::weak_ptr<Channel> weakChannel = channel;
    auto job = std::make_shared<WORKER::UpdateHostWorker>(
        [weakChannel, this](int id, const std::wstring& text) {
            if (auto ch = weakChannel.lock()) ch->Post([this, id, text] { _set_text(id, text); });
        },
        hosts, ipv4, ipv6, macs);
    _updateJob = job;
    const int mode = _searchMode;
    const std::wstring currentName = _hostName;
    _refreshThread = _spawn([this, job, channel, userRequested, gaveAddress, mode, currentName] {
        auto found = std::make_shared<FoundNet>();
        if (!userRequested) {
            found->reachable = _is_host_reachable(currentName, mode, job->CancelEvent());
            channel->Post([this, job, found] {
                if (job != _updateJob) return;
                if (found->reachable) _start_time_worker();
                _set_busy(false);
                for (int id : {3290, 3420}) {
                    if (_checked(id) && !IsControlAllowed(id)) {
                        SendDlgItemMessageW(_hwnd, id, BM_SETCHECK, BST_UNCHECKED, 0);
                        SendDlgItemMessageW(_hwnd, 3300, BM_SETCHECK, BST_CHECKED, 0);
                        UpdateSendButton();
                        break;
                    }
                }
            });
            return;
        }
        job->exec();
        const bool anything = !job->macMap.empty() || !job->addressNames.empty();
        std::wstring name = currentName;
        if (anything && !job->cancelled) {
            if (gaveAddress) name = job->hostName;
            found->reachable = !job->cancelRequest && _is_host_reachable(name, mode, job->CancelEvent());
            if (!job->cancelRequest && !name.empty()) {
                IP::NetWkstaInfo wksta(name);
                if ((found->wksta = wksta.GetWkstaInfo())) {
                    found->os = wksta.osText;
                    found->group = wksta.workgroup;
                }
                IP::NetServerInfo server(name);
                if ((found->server = server.GetServerInfo())) found->comment = server.comment;
            }
        }
        channel->Post([this, job, found, anything, gaveAddress, name] {
            if (job != _updateJob || _stop) return;
            if (anything && !job->cancelled) {
                _foundHosts = job->macMap;
                _addressNames = job->addressNames;
                if (gaveAddress) _set_host_name(name);
                if (found->reachable) _start_time_worker();
                if (found->wksta) {
                    _set_text(3220, found->os);
                    _set_text(3130, found->group);
                }
                if (found->server) _set_text(3140, found->comment);
                _apply_found_hosts();
            }
            _set_text(3120, L"再取得");
            _set_busy(false);
        });
    });
}

void HostDlg::_set_host_name(const std::wstring& name) {
    if (name.empty()) {
        _hostName.clear();
        _reset_details();
        _show_selected_page();
        for (int id : {3220, 3130, 3140}) _set_text(id, L"");
    } else if (name != _hostName) {
        _hostName = name.substr(0, 1023);
        _set_text(3240, kClockPlaceholder);
        _reset_details();
        _show_selected_page();
    }
    _set_text(3010, _hostName);
}

void HostDlg::_apply_found_hosts() {
    std::vector<std::wstring> v4, v6, macs, vendors;
    for (const auto& [key, entry] : _foundHosts) {
        STRING::MergeUnique(v4, entry.ipv4_list);
        STRING::MergeUnique(v6, entry.ipv6_list);
        macs.push_back(entry.mac);
        vendors.push_back(entry.vendor);
    }
    auto join = [](const std::vector<std::wstring>& items) {
        std::wstring text;
        for (size_t i = 0; i < items.size(); ++i) text += (i ? L"," : L"") + items[i];
        return text;
    };
    _set_text(3160, join(v4));
    _set_text(3170, join(v6));
    _set_text(3190, join(macs));
    _set_text(3210, join(vendors));
}

void HostDlg::_start_time_worker() {
    if (_timeJob) _timeJob->Cancel();
    _retire(_timeThread);
    std::weak_ptr<Channel> weakChannel = _channel;
    HWND dialog = _hwnd;
    auto job = std::make_shared<WORKER::GetTimeWorker>(_hostName, [weakChannel, dialog](const std::wstring& text) {
        if (auto ch = weakChannel.lock()) ch->Post([dialog, text] { SetDlgItemTextW(dialog, 3240, text.c_str()); });
    });
    _timeJob = job;
    _timeThread = _spawn([job] { job->exec(); });
}

// ---- detail pages -----------------------------------------------------------

const std::vector<std::wstring>& HostDlg::RowTitles(int page) {
    static const std::vector<std::wstring> user = {L"ユーザ名",
                                                   L"フルネーム",
                                                   L"コメント",
                                                   L"国コード",
                                                   L"アカウント",
                                                   L"アカウントの期限",
                                                   L"最終パスワード更新日時",
                                                   L"パスワードの有効期限",
                                                   L"ユーザによるパスワード変更",
                                                   L"ログオン可能なワークグループ",
                                                   L"最終ログオン日時"};
    static const std::vector<std::wstring> host = {L"システム名(コンピュータ名)",
                                                   L"システム製造元",
                                                   L"システムモデル",
                                                   L"システムの種類",
                                                   L"プロセッサ",
                                                   L"BIOSのバージョン",
                                                   L"物理メモリの全容量",
                                                   L"物理メモリの空容量",
                                                   L"仮想メモリの全容量",
                                                   L"ページファイルの容量",
                                                   L"共有リソース",
                                                   L"共有プリンター"};
    return page == 0 ? user : host;
}

void HostDlg::_reset_details() {
    _userPage.Reset(11);
    _hostPage.Reset(12);
    _detailsNotFetched = true;
}

void HostDlg::_show_selected_page() { ShowDetailPage(_checked(3260) ? 0 : 1); }

void HostDlg::_add_detail_row(HWND list, const std::wstring& title, const std::wstring& value) {
    wchar_t buffer[1024];
    wcsncpy(buffer, title.c_str(), 1023);
    buffer[1023] = L'\0';
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = 0x7fffffff;
    item.pszText = buffer;
    const int index = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (index < 0) return;
    wcsncpy(buffer, value.c_str(), 1023);
    buffer[1023] = L'\0';
    LVITEMW sub{};
    sub.mask = LVIF_TEXT;
    sub.iItem = index;
    sub.iSubItem = 1;
    sub.pszText = buffer;
    SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&sub));
}

void HostDlg::ShowDetailPage(int page) {
    HWND list = GetDlgItem(_hwnd, 3380);
    if (!list) return;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0)) {
    }
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    const HostDetailData& data = page == 0 ? _userPage : _hostPage;
    const wchar_t* titles[2] = {page == 0 ? L"<ユーザ詳細>" : L"<ホスト詳細>", L""};
    const int widths[2] = {data.available ? 190 : 450, data.available ? (page == 0 ? 240 : 290) : 0};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = widths[i];
        column.pszText = const_cast<wchar_t*>(titles[i]);
        column.iSubItem = i;
        SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    if (_detailsNotFetched) {
        _add_detail_row(list, L"詳細情報未取得", L"");
    } else if (!data.available) {
        _add_detail_row(list, L"詳細情報を取得できません。", L"");
    } else if (data.ready) {
        const auto& rowTitles = RowTitles(page);
        for (int k = 0; k < data.rowCount && k < static_cast<int>(rowTitles.size()); ++k) {
            _add_detail_row(list, rowTitles[k], k < static_cast<int>(data.rows.size()) ? data.rows[k] : L"");
            if (page == 1 && k == 10)
                for (const auto& [key, value] : data.shares) _add_detail_row(list, key, value);
            if (page == 1 && k == 11)
                for (const auto& [key, value] : data.printers) _add_detail_row(list, L"", value);
        }
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void HostDlg::FetchDetails() {
    if (IsUnresolvedHostText()) {
        MessageBox(L"名前解決できないホストのため、詳細を取得できません。", nullptr, MB_ICONERROR);
        return;
    }
    const auto items = ReadField(3010);
    if (items.empty() || !ValidateTextHost(items[0].c_str(), _searchMode, false)) {
        MessageBox(L"ホスト名が不明のため、詳細を取得できません。", nullptr, MB_ICONERROR);
        return;
    }
    _hostName = items[0].substr(0, 1023);
    auto user = _texts.find(kColUser);
    _set_busy(true);
    _detailsNotFetched = false;
    _start_detail_worker(items[0], user == _texts.end() ? L"" : user->second);
}

void HostDlg::_start_detail_worker(const std::wstring& host, const std::wstring& user) {
    if (_detailJob) _detailJob->Cancel();
    _retire(_detailThread);
    auto job = std::make_shared<WORKER::DetailInfoWorker>(host, user);
    _detailJob = job;
    auto channel = _channel;
    _detailThread = _spawn([this, job, channel] {
        job->exec();
        channel->Post([this, job] {
            // Only the job the window waits for shows what it found.
            if (job != _detailJob) return;
            if (!job->ok) {
                MessageBox(L"RPCサーバーに接続できないため、詳細を取得できません。", nullptr, MB_ICONERROR);
            } else {
                _userPage = job->userRecord;
                _userPage.rowCount = 11;
                _hostPage = job->hostRecord;
                _hostPage.rowCount = 12;
            }
            _show_selected_page();
            _set_text(3120, L"再取得");
            _set_busy(false);
        });
    });
}

// ---- send -------------------------------------------------------------------

void HostDlg::_report(int mode, int code, unsigned long error) {
    const std::wstring text = HOSTDETAIL::HostResultText(code, error, IsUnresolvedHostText());
    if (mode == 0 || mode == 2) SYSTEM::WriteDebugLog(text.c_str());
    if (mode == 1 || mode == 2) MessageBox(text, nullptr, MB_ICONERROR);
}

void HostDlg::OnSend() {
    if (_checked(3290)) Shutdown();
    else if (_checked(3300)) SendWakeOnLan();
    else if (_checked(3420)) OpenMessageSend();
    SetFocus(GetDlgItem(_hwnd, 3230));
}

void HostDlg::SendWakeOnLan() {
    const auto items = ReadField(3190);
    if (items.empty() || !HOSTDETAIL::IsWakeOnLanTarget(items[0])) {
        MessageBox(HOSTDETAIL::HostResultText(0, 0, false), nullptr, MB_ICONERROR);
        return;
    }
    if (MessageBox(L"WakeOnLANで起動します。\rよろしいですか？", nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    EnableControls(false);
    const int result = HOSTDETAIL::SendMagicPacket(items[0]);
    EnableControls(true);
    if (result == 1) MessageBox(HOSTDETAIL::HostResultText(1, 0, false), nullptr, MB_OK);
    else _report(1, 2);
}

void HostDlg::Shutdown() {
    const auto valid = ValidateHostVec(ReadField(3010), _searchMode, false);
    if (valid.empty()) {
        MessageBox(HOSTDETAIL::HostResultText(3, 0, IsUnresolvedHostText()), nullptr, MB_ICONERROR);
        return;
    }
    if (MessageBox(L"シャットダウンします。\rよろしいですか？", nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    EnableControls(false);
    IniFile ini;
    const HOSTDETAIL::ShutdownAccount account = HOSTDETAIL::ReadShutdownAccount(ini);
    const int result = HOSTDETAIL::ShutdownHost(valid[0], account.user, account.Password());
    EnableControls(true);
    if (result == 8) MessageBox(HOSTDETAIL::HostResultText(8, 0, false), nullptr, MB_OK);
    else _report(2, result);
}

void HostDlg::OpenMessageSend() {
    std::wstring target;
    int kind = 0;
    auto hosts = ValidateHostVec(ReadField(3010), _searchMode, false);
    if (!hosts.empty()) target = hosts[0];
    for (int id : {3160, 3170}) {
        if (!target.empty()) break;
        int mode = _searchMode;
        if (_searchMode == VALID::SEARCH_ROUTE && ((id == 3160) == _routeAddress)) mode = VALID::SEARCH_PING;
        auto found = ValidateIpVec(ReadField(id), mode, kind, false);
        if (!found.empty()) target = found[0];
    }
    if (target.empty()) {
        MessageBox(
            IsUnresolvedHostText() ? L"名前解決できないホストです。" : L"ホスト名、IPアドレスがいずれも不明です。",
            nullptr, MB_ICONERROR);
        return;
    }
    auto user = _texts.find(kColUser);
    SendMsgDlg::Open(_instance ? _instance : GetModuleHandleW(nullptr), _mdiClient, target,
                     user == _texts.end() ? L"" : user->second);
}
