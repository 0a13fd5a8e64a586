#include "settings/pages/HostDialog.h"

#include <map>

#include "foundation/window/ListBase.h"
#include "net/WorkgroupSource.h"
#include "resources/settings_ids.h"

namespace {
const std::map<int, std::wstring>& MethodTable() {
    static const std::map<int, std::wstring> table{{FINDWKGRP_WSD, L"WS-Discovery"},
                                                   {FINDWKGRP_NETWORK, L"Windows Networking Function"}};
    return table;
}
constexpr wchar_t kAllGroups[] = L"全てのワークグループ/ドメイン";
}  // namespace

HostDialog::HostDialog(HWND hwnd) : SelConfDialog(hwnd) {
    SetCommand(IDC_HOST_METHOD, [this](WORD code, LPARAM) {
        if (code != CBN_SELCHANGE) return;
        _update_method_controls();
        _update_device_options();
    });
    SetCommand(IDC_HOST_ENUM_DEVICES, [this](WORD, LPARAM) { _update_device_options(); });
    SetCommand(IDC_HOST_NO_CACHE, [this](WORD, LPARAM) { _update_device_options(); });
    SetCommand(IDC_HOST_STOP, [](WORD, LPARAM) {
        IP::WorkgroupSourceSlot::Current()->Cancel();
    });
    SetMsgHandler(WM_SMB1_PROBED, [this](HWND, UINT, WPARAM found, LPARAM) -> INT_PTR {
        if (!found) {
            WINDOW::ComboBox method(_hwnd, IDC_HOST_METHOD);
            method.SetCurSel(method.FindItemData(FINDWKGRP_WSD));
            method.Disable();
            _update_method_controls();
            _update_device_options();
        }
        return 1;
    });
    SetMsgHandler(WM_WORKGROUPS, [this](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        _workgroups->RunQueued();
        return 1;
    });

    WINDOW::ComboBox method(hwnd, IDC_HOST_METHOD);
    for (const auto& [value, text] : MethodTable()) {
        int index = method.InsertString(-1, text);
        method.SetItemData(index, value);
    }
    _probe = std::make_unique<SYSTEM::Smb1ProbeThread>(hwnd, WM_SMB1_PROBED);

    WINDOW::ComboBox groups(hwnd, IDC_HOST_GROUP);
    groups.InsertString(-1, kAllGroups);
    groups.SetCurSel(0);

    // The callbacks hold the hand-over weakly: a late one of a page that is
    // gone finds none, or finds it closed.
    _workgroups->Open(hwnd);
    {
        std::weak_ptr<WINDOW::CallHandover> handover = _workgroups;
        IP::WorkgroupSourceSlot::Current()->Request(
            [handover, this](std::list<std::wstring>& names) {
                if (auto to = handover.lock()) to->Post([this, names] { _add_groups(names); });
            },
            [handover, this] {
                if (auto to = handover.lock()) to->Post([this] { _update_method_controls(); });
            });
    }

    SelConf defaults;
    IntParameter* timeout = defaults.WSDTimeout();
    SetNumber(IDC_HOST_TIMEOUT, timeout->Value());
    AddNumberCheck(IDC_HOST_TIMEOUT, 1, 999, L"ネットワーク機器検索のタイムアウトには数値(1～999)を入力してください。");
}

HostDialog::~HostDialog() { _stop_callbacks(); }

void HostDialog::_stop_callbacks() {
    IP::WorkgroupSourceSlot::Current()->Cancel();
    _workgroups->Close();
    _probe.reset();
}

void HostDialog::_add_groups(const std::list<std::wstring>& names) {
    WINDOW::ComboBox groups(_hwnd, IDC_HOST_GROUP);
    for (const auto& name : names) {
        if (SendMessageW(groups.Handle(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(name.c_str())) == CB_ERR)
            groups.InsertString(-1, name);
    }
}

int HostDialog::_method() const {
    WINDOW::ComboBox method(_hwnd, IDC_HOST_METHOD);
    int index = method.GetCurSel();
    return index < 0 ? 0 : static_cast<int>(method.GetItemData(index));
}

void HostDialog::_update_method_controls() {
    const int m = _method();
    const bool busy = IP::WorkgroupSourceSlot::Current()->IsBusy();
    EnableWindow(GetDlgItem(_hwnd, IDC_HOST_GROUP), m == FINDWKGRP_NETWORK && !busy);
    EnableWindow(GetDlgItem(_hwnd, IDC_HOST_GROUP_LABEL), m == FINDWKGRP_NETWORK);
    const int show = m == FINDWKGRP_NETWORK && busy ? SW_SHOW : SW_HIDE;
    ShowWindow(GetDlgItem(_hwnd, IDC_HOST_STOP), show);
    ShowWindow(GetDlgItem(_hwnd, IDC_HOST_BUSY), show);
}

void HostDialog::_update_device_options() {
    const int m = _method();
    const bool e = IsDlgButtonChecked(_hwnd, IDC_HOST_ENUM_DEVICES) == BST_CHECKED;
    const bool n = IsDlgButtonChecked(_hwnd, IDC_HOST_NO_CACHE) == BST_CHECKED;
    const bool cache = SYSTEM::IsDeviceCacheFilled();
    EnableWindow(GetDlgItem(_hwnd, IDC_HOST_NO_CACHE), m == FINDWKGRP_NETWORK && e && cache);
    const bool timeoutOff = (m == FINDWKGRP_NETWORK && !e) || (m == FINDWKGRP_NETWORK && e && cache && !n);
    EnableWindow(GetDlgItem(_hwnd, IDC_HOST_TIMEOUT), !timeoutOff);
}

void HostDialog::ShowConf(SelConf& conf) {
    WINDOW::ComboBox method(_hwnd, IDC_HOST_METHOD);
    method.SetCurSel(method.FindItemData(conf.FindWkgrpFunc()->Value()));
    SetNumber(IDC_HOST_TIMEOUT, conf.WSDTimeout()->Value());
    CheckDlgButton(_hwnd, IDC_HOST_ENUM_DEVICES, conf.EnumNtwkDeviceName()->Value() ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(_hwnd, IDC_HOST_NO_CACHE, conf.NoCacheNtwkDevice()->Value() ? BST_CHECKED : BST_UNCHECKED);
    _update_device_options();
}

void HostDialog::ReadConf(SelConf& conf) {
    Check();
    WINDOW::ComboBox method(_hwnd, IDC_HOST_METHOD);
    conf.FindWkgrpFunc()->Value() = static_cast<FindWkgrp_Func>(method.GetItemData(method.GetCurSel()));
    conf.WSDTimeout()->Value() = GetNumber(IDC_HOST_TIMEOUT);
    conf.EnumNtwkDeviceName()->Value() = IsDlgButtonChecked(_hwnd, IDC_HOST_ENUM_DEVICES) == BST_CHECKED;
    WINDOW::ComboBox groups(_hwnd, IDC_HOST_GROUP);
    int selected = groups.GetCurSel();
    conf.GROUP()->Value() = selected <= 0 ? L"" : groups.GetText(selected);
    conf.NoCacheNtwkDevice()->Value() = IsDlgButtonChecked(_hwnd, IDC_HOST_NO_CACHE) == BST_CHECKED;
}
