#include "settings/pages/RouteDialog.h"

#include "foundation/window/CommonControl.h"
#include "net/HostNameCheck.h"
#include "net/IPAddrConverter.h"
#include "resources/settings_ids.h"

RouteDialog::RouteDialog(HWND hwnd) : SelConfDialog(hwnd) {
    SendDlgItemMessageW(hwnd, IDC_ROUTE_TARGET, EM_LIMITTEXT, 63, 0);
    AddNumberCheck(IDC_ROUTE_TIMEOUT, 1, 9999, L"ルートのタイムアウトには数値(1～9999)を入力してください。");
    AddNumberCheck(IDC_ROUTE_TTL, 1, 255, L"ルートのTTLには数値(1～255)を入力してください。");
}

void RouteDialog::ReadConf(SelConf& conf) {
    std::wstring target = WINDOW::CommonControl(_hwnd, IDC_ROUTE_TARGET).GetText();
    bool accepted = !target.empty() && (IP::IPAddrConverter(target, IP::PAD_NONE).IsValid() ||
                                        IP::IsValidHostName(target));
    if (!accepted)
        ThrowInputError(_hwnd, IDC_ROUTE_TARGET,
                        L"対象ホストの入力内容に誤りがあります。\n使用できない文字や、文字数(1～63文字)を確認してください。");
    conf.ToAddress()->Value() = target;
    conf.TracertTimeOut()->Value() = GetNumber(IDC_ROUTE_TIMEOUT);
    conf.TracertTTL()->Value() = GetNumber(IDC_ROUTE_TTL);
    conf.TracertDNS()->Value() = IsDlgButtonChecked(_hwnd, IDC_ROUTE_DNS) == BST_CHECKED;
}

void RouteDialog::ShowConf(SelConf& conf) {
    SetDlgItemTextW(_hwnd, IDC_ROUTE_TARGET, conf.ToAddress()->Value().c_str());
    SetNumber(IDC_ROUTE_TIMEOUT, conf.TracertTimeOut()->Value());
    SetNumber(IDC_ROUTE_TTL, conf.TracertTTL()->Value());
    CheckDlgButton(_hwnd, IDC_ROUTE_DNS, conf.TracertDNS()->Value() ? BST_CHECKED : BST_UNCHECKED);
}
