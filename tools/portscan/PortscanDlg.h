#pragma once
// The port scan window "ポートスキャン": runs a scan of the hosts and ports
// the settings window hands over and lists the results, which can be
// sorted, copied to the clipboard and shown in the browser. One object
// lives as long as the settings window that owns it.

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Synchronization.h"
#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/EventMap.h"
#include "foundation/window/Handover.h"
#include "tools/portscan/PortScanDriver.h"
#include "tools/portscan/PortScanTable.h"

class PortscanDlg : public BaseMdiChild, public PortScanSink {
public:
    // The host list of the settings window as it stands now (addresses and
    // names, same length); false when it cannot be read.
    using HostListSource = std::function<bool(std::vector<std::wstring>& addresses, std::vector<std::wstring>& names)>;

    PortscanDlg();
    // Stops a running scan first.
    ~PortscanDlg() override;

    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static PortscanDlg* Current();

    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool IsSelfSized() override { return true; }
    // Never while a scan runs.
    bool CanClose() override { return !_busy; }

    // Starts a scan; every outcome is shown in the window.
    void StartScan(std::vector<std::wstring> addresses, std::vector<std::wstring> names, std::vector<int> ports,
                   int tcp, int udp, int timeoutMs, int threads, int intervalMs, int onlyOpen);
    // Program end: a running scan is cancelled and waited for, no questions.
    void StopScan();
    void SetHostListSource(HostListSource source) { _hostSource = std::move(source); }
    // The browser program the page is shown with (empty: the program the
    // system associates with the page).
    void SetBrowserSource(std::function<std::wstring()> source) { _browserSource = std::move(source); }

    bool IsBusy() const { return _busy; }
    HWND ListHandle() const { return _list; }
    // The list's cells in display order.
    std::vector<std::vector<std::wstring>> Rows() const;

    void Sort(int column);  // -1: the default order
    void CopyToClipboard();
    void ShowInBrowser();
    void Cancel();
    void Close();

private:
    INT_PTR _on_init(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_command(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_set_text(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_timer(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // PortScanSink: pool threads and the run thread (public: the run takes
    // the window as its sink).
public:
    void Result(const PortScanResult& result) override;
    void Posting(int hostIndex, int portIndex) override;
    void Finished(const PortScanOutcome& outcome) override;

private:

    bool _prepare_result_list();
    // The window's thread: stores and lists the results the jobs queued
    // since the last time, in one transaction, the list not redrawn
    // between rows.
    void _flush_results();
    void _show_posting();
    void _finish();
    void _refresh_host_names();
    void _set_busy(bool keepFrame, bool busy);
    void _set_status(const std::wstring& text);
    void _layout();
    bool _confirm(int id);
    void _answer_open_question();
    int _box(const std::wstring& text, UINT type);

    EventMap<int> _messages;
    std::vector<std::wstring> _addresses;
    std::vector<std::wstring> _names;
    std::vector<int> _ports;
    int _tcp = 1;
    int _udp = 0;
    int _timeout = 1000;
    int _threads = 100;
    int _interval = 10;
    int _onlyOpen = 1;
    HWND _status = nullptr;
    HWND _list = nullptr;
    HWND _progress = nullptr;
    std::unique_ptr<PORTSCAN::ResultTable> _table;
    std::vector<int> _rowOrder;  // by result number: the row's place in the sort
    std::shared_ptr<PORTSCAN::ScanTargets> _targets;
    std::wstring _errorText;
    int _total = 0;
    int _completed = 0;
    // Results the pool threads hand over; the window's thread takes them on
    // a timer and at the end of the run.
    WINDOW::Handover<PortScanResult> _results;
    std::atomic<DWORD> _lastFlush{0};  // tick count at the end of the last batch
    // The job being posted (host index in the high half, port index in the
    // low half; -1: none yet) and the one the status line shows.
    std::atomic<long long> _posting{-1};
    long long _shownPosting = -1;
    PORTSCAN::SortOrder _sort;
    bool _socketStarted = false;
    bool _busy = false;
    bool _cancelled = false;
    bool _error = false;
    bool _ipv6 = false;
    HWND _question = nullptr;  // the box of the question of _confirm being shown
    std::atomic<bool> _runFailed{false};
    std::atomic<bool> _runCancelled{false};
    std::unique_ptr<PortScanRun> _run;
    HostListSource _hostSource;
    std::function<std::wstring()> _browserSource;
    // Layout: the first size of the window and the controls' places then.
    SIZE _initialSize{0, 0};
    struct Placed {
        HWND control;
        RECT rect;
    };
    std::vector<Placed> _placed;
};
