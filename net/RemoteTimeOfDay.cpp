#include "RemoteTimeOfDay.h"

#include <windows.h>

#include "foundation/TimeText.h"
#include "net/NetApi.h"

namespace SYSTEM {

void GetRemoteTimeOfDay(const std::wstring& host, std::wstring& text, long& zone, const wchar_t* format) {
    zone = -1;
    const std::wstring server = host.rfind(L"\\\\", 0) == 0 ? host : L"\\\\" + host;
    IP::TimeOfDayRecord record;
    bool hasData = false;
    if (IP::CurrentNetApi()->RemoteTimeOfDay(server, record, hasData) != 0) return;
    if (!hasData) {
        text.clear();
        return;
    }
    ULARGE_INTEGER value;
    value.QuadPart = static_cast<ULONGLONG>(record.elapsed) * 10000000ULL + 116444736000000000ULL;
    FILETIME ft{value.LowPart, value.HighPart};
    wchar_t buffer[1024] = {};
    FileTimeToLocalText(ft, buffer, 1024, format);
    text = buffer;
    zone = record.timezone;
}

}  // namespace SYSTEM
