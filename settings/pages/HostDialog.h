#pragma once
// The workgroup search page: search method, workgroup or domain, network
// device options and the WS-Discovery time-out of section "WindowsSearch".
// The workgroup names arrive from the workgroup source on its thread and are
// handed to the page's window by posted messages; the SMB 1 probe runs on a
// thread of its own.

#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/Synchronization.h"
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
    // arrival of names or of the end of a workgroup request.
    static constexpr UINT WM_SMB1_PROBED = WM_APP + 41;
    static constexpr UINT WM_WORKGROUPS = WM_APP + 42;

    // What the workgroup callbacks share with the page; they never touch
    // the page itself.
    struct Mailbox {
        SlimLock lock;
        HWND page = nullptr;  // null once the page is gone
        std::list<std::wstring> names;
        bool finished = false;
    };

private:
    void _update_method_controls();
    void _update_device_options();
    int _method() const;
    void _take_mail();
    void _stop_callbacks();

    std::shared_ptr<Mailbox> _mailbox = std::make_shared<Mailbox>();
    std::unique_ptr<SYSTEM::Smb1ProbeThread> _probe;
};
