// The task author's name. In a file of its own: the security header's
// STRING type would clash with the program's STRING namespace.
#include "app/TaskManager.h"

#define SECURITY_WIN32
#include <security.h>

std::wstring TaskManager::AuthorName() {
    for (EXTENDED_NAME_FORMAT format : {NameDnsDomain, NameSamCompatible}) {
        wchar_t name[512] = {};
        ULONG size = 512;
        if (GetUserNameExW(format, name, &size) && name[0]) return name;
    }
    return std::wstring();
}
