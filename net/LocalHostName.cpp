#include "net/LocalHostName.h"

#include <winsock2.h>

#include "foundation/StringUtil.h"
#include "net/ServiceSlot.h"

namespace IP {

namespace {
using Source = ServiceSlot<LocalNameSource, PlatformLocalNameSource>;
}  // namespace

std::shared_ptr<LocalNameSource> CurrentLocalNameSource() { return Source::Current(); }

std::shared_ptr<LocalNameSource> SetLocalNameSource(std::shared_ptr<LocalNameSource> source) {
    return Source::Set(std::move(source));
}

bool PlatformLocalNameSource::HostName(std::wstring& name) {
    name.clear();
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 0), &wsa) != 0) return false;
    char buffer[1024] = {};
    const bool ok = gethostname(buffer, sizeof(buffer)) == 0;
    WSACleanup();
    if (ok) name = STRING::FromAnsi(buffer);
    return ok;
}

}  // namespace IP
