#pragma once
// The host detail window "ホスト詳細": everything known about one host of a
// result list, a live clock of the host, its fetch again from the network,
// the user and host detail pages, and the send group (shutdown, Wake On
// LAN, message). One window per opened row; each is an MDI child hosting
// dialog template 3000.
//
// Network work runs on threads of the window's own. They never call the
// window: what they find is handed to the window's thread through a queue
// and a posted message, so the window's thread can always give a job up and
// the job's thread can always finish. The object is deleted on
// the window's thread after its window is gone, once its job threads have
// ended (or when the program ends).

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/EventMap.h"
#include "foundation/window/Handover.h"
#include "net/ValueValidator.h"
#include "search/HostRecords.h"
#include "tools/hostdetail/HostDetailData.h"

namespace WORKER {
class GetTimeWorker;
class UpdateHostWorker;
class DetailInfoWorker;
}  // namespace WORKER

class HostDlg : public BaseMdiChild, public VALID::ValueValidator {
public:
    using RowTexts = std::unordered_map<int, std::wstring>;
    static constexpr int kTemplate = 3000;
    static constexpr int kIcon = 315;
    // Runs what the job threads handed over (the window's thread).
    static constexpr UINT kQueued = WM_APP + 61;

    // texts: display column to text; detailKind: 1 host and ping lists, 5
    // route lists; searchMode: 0 workgroup, 1 ping, 2 route search.
    HostDlg(int lparam, RowTexts texts, int detailKind, int searchMode);
    ~HostDlg() override;

    // Makes the window under `title` and fills it from the row; the window
    // then owns itself. Null when the child could not be made.
    static HostDlg* Open(std::unique_ptr<HostDlg> window, HWND mdiClient, const std::wstring& title,
                         MdiOwner* owner = nullptr);
    // Waits until the objects of closed windows are deleted.
    static void JoinClosed();
    static INT_PTR CALLBACK StaticDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    void Refresh(bool userRequested);
    bool CanClose() override;

    std::vector<std::wstring> ReadField(int id);
    bool ValidateField(int id, std::vector<std::wstring>* items = nullptr);
    void EnableControls(bool enable);
    bool IsControlAllowed(int id) const;
    bool IsUnresolvedHostText();
    void UpdateSendButton();
    void ShowDetailPage(int page);
    void FetchDetails();
    void OnSend();
    void SendWakeOnLan();
    void Shutdown();
    void OpenMessageSend();

    // Called when the window is destroyed, in order.
    std::vector<std::function<void()>> closeCallbacks;

    int LParam() const { return _lparam; }
    int DetailKind() const { return _detailKind; }
    const HostDetailData& Page(int page) const { return page == 0 ? _userPage : _hostPage; }
    bool DetailsNotFetched() const { return _detailsNotFetched; }
    const std::wstring& HostName() const { return _hostName; }
    // True while a refresh or a detail fetch has the window busy.
    bool IsBusy() const { return _busy; }
    // Job threads of the window still running.
    int RunningThreads() const { return _running->load(); }
    // The pages' fixed texts.
    static const std::vector<std::wstring>& RowTitles(int page);

private:
    // What job threads hand to the window's thread.
    using Channel = WINDOW::CallHandover;
    struct FoundNet;

    INT_PTR _on_init(HWND hwnd, UINT, WPARAM, LPARAM);
    INT_PTR _on_command(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_destroy(HWND hwnd, UINT, WPARAM, LPARAM);
    INT_PTR _on_queued(HWND hwnd, UINT, WPARAM, LPARAM);
    bool _confirm(int id);
    void _set_busy(bool busy);
    void _reset_details();
    void _show_selected_page();
    void _set_host_name(const std::wstring& name);
    void _apply_found_hosts();
    void _start_time_worker();
    void _start_detail_worker(const std::wstring& host, const std::wstring& user);
    void _retire(std::thread& thread);
    std::thread _spawn(std::function<void()> body);
    void _retire_window();
    void _add_detail_row(HWND list, const std::wstring& title, const std::wstring& value);
    std::wstring _text(int id) const;
    void _set_text(int id, const std::wstring& text);
    bool _checked(int id) const;
    void _report(int mode, int code, unsigned long error = 0);
    // `stop` (the refresh job's cancel event) set gives the check up.
    static bool _is_host_reachable(const std::wstring& host, int searchMode, HANDLE stop);

    RowTexts _texts;
    int _lparam;
    int _detailKind;
    int _searchMode;
    HostDetailData _userPage;
    HostDetailData _hostPage;
    std::wstring _hostName;
    bool _routeAddress = false;
    bool _detailsNotFetched = true;
    HostAddrMap _foundHosts;
    std::map<std::wstring, std::wstring> _addressNames;
    EventMap<int> _events;
    std::map<int, std::function<void(unsigned short, long)>> _commands;
    bool _admin = false;
    bool _msgCommand = false;
    bool _busy = false;

    std::shared_ptr<Channel> _channel;
    std::shared_ptr<WORKER::GetTimeWorker> _timeJob;
    std::thread _timeThread;
    std::atomic<bool> _stop{true};
    std::shared_ptr<WORKER::UpdateHostWorker> _updateJob;
    std::thread _refreshThread;
    std::shared_ptr<WORKER::DetailInfoWorker> _detailJob;
    std::thread _detailThread;
    // Threads of jobs given up, joined when the object goes.
    std::vector<std::thread> _retired;
    std::shared_ptr<std::atomic<int>> _running = std::make_shared<std::atomic<int>>(0);
};
