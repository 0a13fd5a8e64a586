#include "net/LocalWorkstation.h"

#include <lm.h>

#include "foundation/ScopeExit.h"

namespace IP {

LocalWorkstationVersion GetLocalWorkstationVersion() {
    LocalWorkstationVersion result;
    LPBYTE buffer = nullptr;
    const NET_API_STATUS status = NetWkstaGetInfo(nullptr, 100, &buffer);
    SYSTEM::ScopeExit release([&buffer] {
        if (buffer) NetApiBufferFree(buffer);
    });
    if (status != NERR_Success || !buffer) {
        result.error = status;
        return result;
    }
    const auto* info = reinterpret_cast<const WKSTA_INFO_100*>(buffer);
    result.ok = true;
    result.platformId = info->wki100_platform_id;
    result.major = info->wki100_ver_major;
    result.minor = info->wki100_ver_minor;
    return result;
}

bool IsSupportedWindowsVersion(const LocalWorkstationVersion& version) {
    if (!version.ok || version.platformId != PLATFORM_ID_NT) return false;
    const DWORD value = ((version.major & 0xFF) << 8) | (version.minor & 0xFF);
    return value >= 0x602;
}

}  // namespace IP
