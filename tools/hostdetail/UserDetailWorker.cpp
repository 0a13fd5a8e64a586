#include "UserDetailWorker.h"

#include <windows.h>
#include <lm.h>

#include "foundation/TimeText.h"
#include "foundation/Trace.h"
#include "net/NetApi.h"
#include "net/ValueValidator.h"

namespace WORKER {

namespace {

constexpr DWORD kForever = 0xFFFFFFFF;  // TIMEQ_FOREVER

std::wstring UnixText(unsigned long long seconds) {
    wchar_t buffer[17] = {};
    SYSTEM::UnixTimeToLocalText(seconds, buffer, 17);
    return buffer;
}

std::wstring ShiftedText(unsigned long long seconds, bool backwards) {
    wchar_t buffer[17] = {};
    SYSTEM::ShiftedNowText(seconds, backwards, buffer, 17);
    return buffer;
}

}  // namespace

UserDetailWorker::UserDetailWorker(UserDetailInfo* result, std::wstring host, std::wstring userName)
    : _result(result), _host(std::move(host)), _userName(std::move(userName)) {}

bool UserDetailWorker::GetUserInfo() {
    _values.assign(12, L"");
    if (_userName.empty() || !VALID::ValueValidator::IsNetBiosName(_userName.c_str(), _userName.size())) return false;
    const std::wstring server = L"\\\\" + _host;
    auto api = IP::CurrentNetApi();
    IP::UserRecord user;
    if (api->UserGetInfo(server, _userName, user) != NERR_Success) return false;
    _values[0] = user.name;
    _values[1] = user.fullName;
    _values[2] = user.comment;
    _values[3] = std::to_wstring(user.countryCode);
    _values[4] = (user.flags & UF_ACCOUNTDISABLE) ? L"無効" : L"有効";
    _values[5] = user.acctExpires == kForever ? L"無期限" : UnixText(user.acctExpires);
    _values[6] = ShiftedText(user.passwordAge, true);
    if (user.flags & UF_DONT_EXPIRE_PASSWD) {
        _values[7] = L"無期限";
    } else {
        DWORD maxAge = 0;
        if (api->UserModalsMaxPasswordAge(server, maxAge) == NERR_Success) {
            if (maxAge == kForever) _values[7] = L"無期限";
            else if (maxAge >= user.passwordAge) _values[7] = ShiftedText(maxAge - user.passwordAge, false);
            else _values[7] = ShiftedText(user.passwordAge - maxAge, true);  // expired: a past date
        }
    }
    _values[8] = (user.flags & UF_PASSWD_CANT_CHANGE) ? L"不可" : L"可";
    _values[9] = user.workstations.empty() ? L"すべて" : user.workstations;
    // 0: never logged on.
    _values[10] = user.lastLogon == 0 ? L"" : UnixText(user.lastLogon);
    return true;
}

void UserDetailWorker::exec() {
    if (!_start()) return;
    try {
        const bool ok = GetUserInfo();
        _result->rows = _values;
        _result->available = ok;
    } catch (...) {
        CV_TRACE(L"WORKER::UserDetailWorker::exec", L"ユーザ詳細情報の取得エラー");
    }
    SetDone();
}

}  // namespace WORKER
