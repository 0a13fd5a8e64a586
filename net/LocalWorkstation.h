#pragma once
// The version of the local computer's workstation service, asked without a
// server name: the local computer's name (at most 15 characters) may
// differ from its host name, and a null name always means this computer.

#include <windows.h>

namespace IP {

struct LocalWorkstationVersion {
    bool ok = false;        // the query answered
    DWORD error = 0;        // its error code when it did not
    DWORD platformId = 0;   // 500: Windows NT family
    DWORD major = 0;
    DWORD minor = 0;
};

LocalWorkstationVersion GetLocalWorkstationVersion();

// Windows 8 (6.2) or later: the query answered, the platform is the NT
// family, and (major low byte * 256 + minor low byte) >= 0x602.
bool IsSupportedWindowsVersion(const LocalWorkstationVersion& version);

}  // namespace IP
