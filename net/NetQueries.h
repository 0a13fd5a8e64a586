#pragma once
// Thin blocking queries of a host's workstation, server and user
// information, the local computer's workgroup, and the children of a
// network resource. Failures go to the debug trace.

#include <winsock2.h>
#include <windows.h>
#include <winnetwk.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/NetApi.h"

namespace IP {

// Platform-name table: kind index to text.
const std::vector<std::wstring>& PlatformNames();
// The Windows version table, searched in order.
struct WindowsVersion {
    DWORD major;
    DWORD minor;
    const wchar_t* text;
};
const std::vector<WindowsVersion>& WindowsVersions();

class WNetResource {
public:
    static constexpr DWORD kBatch = 500;
    static constexpr DWORD kBufferSize = 16000;

    // Fills the record with one batch of the parent's children.
    bool EnumChildren(NETRESOURCEW* parent);
    const NETRESOURCEW* Children() const { return reinterpret_cast<const NETRESOURCEW*>(_buffer.get()); }

    std::unique_ptr<BYTE[]> _buffer;
    std::wstring parentName;
    DWORD count = 0;
    DWORD cursor = 0;
};

class NetServerInfo {
public:
    explicit NetServerInfo(std::wstring host) : host(std::move(host)) {}
    bool GetServerInfo();

    std::wstring host;
    std::wstring domainController;
    std::wstring masterBrowser;
    std::wstring comment;
    bool isUnix = false;
};

class NetWkstaInfo {
public:
    explicit NetWkstaInfo(std::wstring host) : host(std::move(host)) {}
    bool GetWkstaInfo();
    // The operating-system text of a level-100 record (asks the host's
    // server information for NT platforms).
    void MakeOsText(const WkstaRecord& info, std::wstring& text, DWORD& kind, DWORD& major, DWORD& minor);

    std::wstring host;
    std::wstring osText;
    DWORD osKind = 6;
    DWORD verMajor = 0;
    DWORD verMinor = 0;
    std::wstring workgroup;
};

class NetWkstaUser {
public:
    enum ERR { ERR_NO_USER = 1 };
    explicit NetWkstaUser(std::wstring host) : host(std::move(host)) {}
    // The first logged-on user; throws ERR_NO_USER when there is none.
    std::wstring GetUsers();

    std::wstring host;
    std::wstring user;
};

class JoinInfo {
public:
    JoinInfo();
    std::wstring computerName;
    std::wstring workgroup;
};

}  // namespace IP
