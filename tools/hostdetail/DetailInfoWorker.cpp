#include "DetailInfoWorker.h"

#include "foundation/Trace.h"
#include "net/NameResolution.h"
#include "settings/IniFile.h"
#include "settings/SettingKeys.h"

namespace WORKER {

DetailInfoWorker::DetailInfoWorker(std::wstring host, std::wstring userName)
    : _host(std::move(host)), _userName(std::move(userName)) {
    userRecord.Reset(11);
    hostRecord.Reset(12);
}

void DetailInfoWorker::Cancel() {
    cancelRequest = true;
    Worker_Base::Cancel();
}

void DetailInfoWorker::_error() {
    ok = false;
    CV_TRACE(L"WORKER::DetailInfoWorker::exec", L"詳細情報の取得エラー");
    SetDone();
}

void DetailInfoWorker::exec() {
    if (!_start()) return;
    IniFile ini;
    int accountType = ini.ReadInt(SETTINGKEY::AccountType);
    std::wstring target, user, password;
    IP::AddressResolver resolved;
    IP::ResolveHostName(resolved, 60000, _host, CancelEvent());
    if (cancelRequest) {
        CV_TRACE(L"WORKER::DetailInfoWorker::exec", L"詳細情報の取得キャンセル");
        SetDone();
        return;
    }
    if (resolved.isLocal) {
        accountType = 0;
    } else {
        _probe = std::make_unique<IP::PortProbe>(_host, std::vector<unsigned short>{135, 445, 139});
        const auto family = _probe->addr.si_family;
        if (family != AF_INET && family != AF_INET6) return _error();
        bool connected = false;
        for (unsigned short port : _probe->ports) {
            if (cancelRequest) break;
            if ((connected = _probe->Connect(port))) break;
        }
        if (!connected) return _error();
        target = _host;
        if (accountType == 1) {
            user = ini.ReadString(SETTINGKEY::UserName);
            password = ini.GetPassword();
        }
    }
    if (!cancelRequest) {
        _userWorker = std::make_unique<UserDetailWorker>(&userRecord, _host, _userName);
        _userWorker->exec();
    }
    if (SYSTEM::GetTracePath().empty()) SYSTEM::ApplyDefaultTracePath();
    if (!cancelRequest) {
        _hostWorker = std::make_unique<HostDetailWorker>(&hostRecord, target, user, password, accountType);
        _hostWorker->exec();
    }
    if (cancelRequest) CV_TRACE(L"WORKER::DetailInfoWorker::exec", L"詳細情報の取得キャンセル");
    SetDone();
}

}  // namespace WORKER
