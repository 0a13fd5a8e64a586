#pragma once
// The port scan settings window "ポートスキャン設定": the hosts to probe
// (typed, loaded from a host list file, their names optionally resolved),
// the protocols, time-out, thread count, interval, display option and
// ports. Its start hands everything to the port scan window it owns.

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/UniqueHandle.h"
#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/EventMap.h"
#include "foundation/window/OpenFileDlg.h"
#include "tools/portscan/PortscanDlg.h"

class PortscanConfDlg : public BaseMdiChild {
public:
    PortscanConfDlg();
    // A resolution run still going is waited for first.
    ~PortscanConfDlg() override;

    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static PortscanConfDlg* Current();

    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool IsSelfSized() override { return true; }

    // Program end: the scan and a name resolution are stopped and waited for.
    void StopAll();

    // Adds a host as the new last row: PORTSCAN::ADD_HOST_CODE.
    int AddHost(std::wstring& text, int mode, bool ask);
    void AddEnteredHost();
    void SaveHostList();
    void LoadHostList();
    void Start();
    void ResolveNames(int row);  // -1: every row

    PortscanDlg& ScanWindow() { return *_scan; }
    HWND HostList() const { return _hosts; }
    bool IsResolving() const { return _resolving; }
    const std::wstring& HostListPath() const { return _hostFile; }
    const std::vector<int>& CurrentPorts() const { return _ports; }

private:
    INT_PTR _on_init(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_command(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_destroy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK _ports_edit_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                             DWORD_PTR data);

    void _read_settings();
    bool _save_settings(std::wstring& message);
    bool _check_input();
    bool _check_number(int editId, bool focusOnFailure);
    bool _typed_ports(bool lenient, std::vector<int>* ports);
    bool _listed_ports(bool lenient, std::vector<int>* ports);
    void _show_ports(std::vector<int> ports, int mode);
    void _port_mode();
    void _family_changed();
    void _selection_changed();
    void _delete_hosts();
    void _clear_ports();
    void _close();
    void _resolve_done();
    void _set_ready(bool ready);
    void _fit_first_column();
    bool _confirm(int id);
    int _box(const std::wstring& text, UINT type, const wchar_t* caption = nullptr);
    std::wstring _text(int id) const;
    bool _checked(int id) const;
    std::vector<std::wstring> _column(int column) const;

    EventMap<int> _messages;
    std::wstring _hostFile = L"HostList.txt";
    std::wstring _error;
    std::vector<int> _ports;
    HWND _hosts = nullptr;
    std::atomic<bool> _resolving{false};
    std::atomic<bool> _stopResolving{false};
    std::thread _resolver;
    // Set by the resolver thread as its last step.
    SYSTEM::UniqueHandle _resolverEnded{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::unique_ptr<PortscanDlg> _scan;
    std::unique_ptr<SYSTEM::OpenFileDlg> _saveDialog;
    bool _focusCheck = true;
};
