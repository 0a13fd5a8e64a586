#include "NetQueries.h"

#include <lm.h>

#include <cstdio>
#include <new>

#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "net/LocalHostName.h"

namespace IP {

const std::vector<std::wstring>& PlatformNames() {
    static const std::vector<std::wstring> names = {L"Windows", L"Samba", L"MS-DOS", L"Windows",
                                                    L"OSF",     L"VMS",   L"etc"};
    return names;
}

const std::vector<WindowsVersion>& WindowsVersions() {
    static const std::vector<WindowsVersion> table = {
        {3, 1, L"WinNT3.1"},
        {3, 5, L"WinNT3.5"},
        {3, 51, L"WinNT3.51"},
        {4, 0, L"WinNT4.0"},
        {5, 0, L"Win2000"},
        {5, 1, L"WinXP"},
        {5, 2, L"WinXPx64/Server2003,WHS"},
        {6, 0, L"WinVista/Server2008"},
        {6, 1, L"Win7/Server2008R2,WHS2011"},
        {6, 2, L"Win8/Server2012"},
        {6, 3, L"Win8.1/Server2012R2"},
        {10, 0, L"Win10,11/Server2016,2019"},
    };
    return table;
}

namespace {

const wchar_t* const kPrimaryDomainController = L"PrimaryDomainContoler";
const wchar_t* const kBackupDomainController = L"BackupDomainContoler";
const wchar_t* const kDomainMasterBrowser = L"DomainMasterBrowser";
const wchar_t* const kSegmentMasterBrowser = L"SegmentMasterBrowser";
const wchar_t* const kBackupBrowser = L"BackupBrowser";

void LogStatus(DWORD status) {
    LPWSTR text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, status, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    SYSTEM::WriteDebugLog(text ? text : (L"error " + std::to_wstring(status)).c_str());
    if (text) LocalFree(text);
}

}  // namespace

bool WNetResource::EnumChildren(NETRESOURCEW* parent) {
    if (!parent) return false;
    cursor = 0;
    const std::wstring name = parent->lpRemoteName ? parent->lpRemoteName : L"";
    if (_buffer && parentName == name && count == kBatch) return true;
    _buffer.reset();
    parentName = name;
    count = kBatch;
    _buffer.reset(new (std::nothrow) BYTE[kBufferSize]);
    if (!_buffer) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    DWORD rc = CurrentNetApi()->EnumResource(parent, count, _buffer.get(), kBufferSize);
    if (rc == NO_ERROR || rc == ERROR_NO_MORE_ITEMS) {
        if (rc == ERROR_NO_MORE_ITEMS) count = 0;
        return true;
    }
    _buffer.reset();
    count = 0;
    if (rc == ERROR_EXTENDED_ERROR) {
        DWORD error = 0;
        wchar_t description[1024] = {}, provider[1024] = {};
        WNetGetLastErrorW(&error, description, 1024, provider, 1024);
    }
    return false;
}

bool NetServerInfo::GetServerInfo() {
    domainController.clear();
    masterBrowser.clear();
    comment.clear();
    isUnix = false;
    ServerRecord info;
    DWORD rc = CurrentNetApi()->ServerGetInfo(L"\\\\" + host, info);
    if (rc != NERR_Success) {
        SYSTEM::Trace(L"IP::NetServerInfo::GetServerInfo", 53, L"Failed to NetServerGetInfo()");
        LogStatus(rc);
        return false;
    }
    if (info.type & SV_TYPE_DOMAIN_CTRL) domainController = kPrimaryDomainController;
    else if (info.type & SV_TYPE_DOMAIN_BAKCTRL) domainController = kBackupDomainController;
    if (info.type & SV_TYPE_DOMAIN_MASTER) masterBrowser = kDomainMasterBrowser;
    else if (info.type & SV_TYPE_MASTER_BROWSER) masterBrowser = kSegmentMasterBrowser;
    else if (info.type & SV_TYPE_BACKUP_BROWSER) masterBrowser = kBackupBrowser;
    comment = info.comment;
    isUnix = (info.type & SV_TYPE_SERVER_UNIX) != 0;
    SYSTEM::Trace(L"IP::NetServerInfo::GetServerInfo", 85,
                  L"\r\ndomain controller=" + domainController + L"\r\nmaster browser=" + masterBrowser +
                      L"\r\ncomment=" + comment + L"\r\nis_unix=" + (isUnix ? L"true" : L"false") + L"\r\n");
    return true;
}

void NetWkstaInfo::MakeOsText(const WkstaRecord& info, std::wstring& text, DWORD& kind, DWORD& major,
                              DWORD& minor) {
    major = info.verMajor;
    minor = info.verMinor;
    text.clear();
    switch (info.platformId) {
    case 500: {
        NetServerInfo server(host);
        if (!server.GetServerInfo() || server.isUnix) {
            kind = 1;
        } else {
            kind = 0;
            for (const auto& row : WindowsVersions())
                if (row.major == major && row.minor == minor) {
                    text = row.text;
                    break;
                }
        }
        break;
    }
    case 300: kind = 2; break;
    case 400: kind = 3; break;
    case 600: kind = 4; break;
    case 700: kind = 5; break;
    default: kind = 6; break;
    }
    if (text.empty()) {
        wchar_t buf[128] = {};
        _snwprintf(buf, 127, L"%s(%d.%d)", PlatformNames()[kind].c_str(), static_cast<int>(major),
                   static_cast<int>(minor));
        text = buf;
    }
}

bool NetWkstaInfo::GetWkstaInfo() {
    osText.clear();
    workgroup.clear();
    const std::wstring server = L"\\\\" + host;
    WkstaRecord info;
    DWORD rc = CurrentNetApi()->WkstaGetInfo(server, info);
    if (rc != NERR_Success) {
        SYSTEM::Trace(L"IP::NetWkstaInfo::GetWkstaInfo", 226, L"Failed to NetWkstaGetInfo()");
        LogStatus(rc);
        return false;
    }
    MakeOsText(info, osText, osKind, verMajor, verMinor);
    if (!info.langroup.empty()) workgroup = info.langroup;
    SYSTEM::Trace(L"IP::NetWkstaInfo::GetWkstaInfo", 258,
                  L"\r\nservername=" + server + L"\r\nplatform_id=" + std::to_wstring(info.platformId) +
                      L"\r\ncomputername=" + info.computerName + L"\r\nlangroup=" + info.langroup +
                      L"\r\nver_major=" + std::to_wstring(verMajor) + L"\r\nver_minor=" + std::to_wstring(verMinor) +
                      L"\r\nos=" + osText + L"\r\nworkgroup=" + workgroup + L"\r\n");
    return true;
}

std::wstring NetWkstaUser::GetUsers() {
    user.clear();
    std::vector<std::wstring> users;
    if (CurrentNetApi()->WkstaUserEnum(L"\\\\" + host, users) == NERR_Success && !users.empty() &&
        !users.front().empty())
        user = users.front();
    if (user.empty()) throw ERR_NO_USER;
    return user;
}

JoinInfo::JoinInfo() {
    if (!CurrentLocalNameSource()->HostName(computerName)) return;
    std::wstring joined;
    if (CurrentNetApi()->GetJoinInformation(computerName, joined) == NERR_Success) workgroup = joined;
}

}  // namespace IP
