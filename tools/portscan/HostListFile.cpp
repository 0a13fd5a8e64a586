#include "HostListFile.h"

#include <windows.h>

#include <fstream>

#include "foundation/StringUtil.h"
#include "net/IPAddrConverter.h"

namespace PORTSCAN {

int HostListFile::CheckAddress(std::wstring& text, int mode) {
    if (text.empty()) return ADD_HOST_FAILED;
    const IP::IPAddr addr(text, IP::PAD_NONE);
    if (!addr.valid) return ADD_HOST_NOT_ADDR;
    if (mode == ADD_HOST_IPV4 && addr.family != AF_INET) return ADD_HOST_NOT_ADDR;
    if (mode == ADD_HOST_IPV6) {
        if (addr.family != AF_INET6) return ADD_HOST_NOT_ADDR;
        std::wstring compressed = addr.text;
        CharLowerBuffW(compressed.data(), static_cast<DWORD>(compressed.size()));
        text = compressed;
    }
    return ADD_HOST_OK;
}

bool HostListFile::Read(const std::wstring& path, std::vector<std::wstring>& hosts) {
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string host = line.substr(0, line.find_first_of("\t,\r"));
        if (host.empty()) continue;
        try {
            hosts.push_back(STRING::FromAnsi(host));
        } catch (...) {
            // A line the code page cannot convert names no address.
        }
    }
    return true;
}

bool HostListFile::Write(const std::wstring& path, const std::vector<std::wstring>& hosts) {
    std::string bytes;
    try {
        for (const auto& host : hosts) bytes += STRING::ToAnsi(host) + "\r\n";
    } catch (...) {
        return false;
    }
    // Written beside the file and put in its place only when whole: a write
    // that fails leaves the old list as it was.
    const std::wstring temporary = path + L".tmp";
    {
        std::ofstream out(temporary.c_str(), std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (out.fail()) {
            DeleteFileW(temporary.c_str());
            return false;
        }
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace PORTSCAN
