#pragma once
// The workgroup search page: search method, workgroup or domain, network
// device options and the WS-Discovery time-out of section "WindowsSearch".
// The workgroup names and the end of the request arrive from the workgroup
// source on its thread and are handed to the page's window by the window
// toolkit's hand-over; the SMB 1 probe runs on a thread of its own.

#include <list>
#include <memory>
#include <string>

#include "foundation/window/Handover.h"
#include "settings/pages/SelConfDialog.h"
#include "settings/pages/Smb1Probe.h"

class HostDialog : public SelConfDialog {
public:
    explicit HostDialog(HWND hwnd);
    // Stops the probe and the workgroup callbacks before the page goes.
    ~HostDialog() override;
    void ReadConf(SelConf& conf) override;
    void ShowConf(SelConf& conf) override;

    // Posted to the page: the probe's answer (WPARAM 1 found), and the
    // hand-over's message (names or the end of a workgroup request wait).
    static constexpr UINT WM_SMB1_PROBED = WM_APP + 41;
    static constexpr UINT WM_WORKGROUPS = WM_APP + 42;

private:
    void _update_method_controls();
    void _update_device_options();
    int _method() const;
    // Lists the names not listed yet, in their order.
    void _add_groups(const std::list<std::wstring>& names);
    void _stop_callbacks();

    // What the workgroup callbacks hand to the page: calls made on the
    // page's thread. Closed before the page goes; the callbacks never touch
    // the page otherwise.
    std::shared_ptr<WINDOW::CallHandover> _workgroups = std::make_shared<WINDOW::CallHandover>(WM_WORKGROUPS);
    std::unique_ptr<SYSTEM::Smb1ProbeThread> _probe;
};
