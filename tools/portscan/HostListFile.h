#pragma once
// The host list of the port scan: the address check of a host being added,
// and the host list file, one address per line ended by CR LF.

#include <string>
#include <vector>

namespace PORTSCAN {

// Results of adding a host to the list.
enum ADD_HOST_CODE {
    ADD_HOST_OK = 0,         // added as the new last row
    ADD_HOST_LISTED = 1,     // the address is already listed
    ADD_HOST_FAILED = 2,     // no text, or the row could not be inserted
    ADD_HOST_NOT_ADDR = 3,   // not an IP address, or not of the family asked for
    ADD_HOST_FULL = 4,       // the list already has kMaxHosts rows
    ADD_HOST_DECLINED = 5,   // the user kept the list
};

// Which addresses an entry takes.
enum ADD_HOST_MODE { ADD_HOST_IPV4 = 0, ADD_HOST_IPV6 = 1, ADD_HOST_ANY = 3 };

constexpr size_t kMaxHosts = 256;

class HostListFile {
public:
    // ADD_HOST_OK when the text is an address the mode takes, else
    // ADD_HOST_FAILED (empty) or ADD_HOST_NOT_ADDR. In IPv6 mode the text is
    // replaced by the compressed lower-case form.
    static int CheckAddress(std::wstring& text, int mode);

    // The host of every line in file order: the text before the first tab or
    // ",", empty hosts left out. False when the file cannot be opened.
    static bool Read(const std::wstring& path, std::vector<std::wstring>& hosts);
    // One host per line, CR LF after each, written beside the file and then
    // put in its place. False when it cannot be written or replaced: the
    // old file is kept then.
    static bool Write(const std::wstring& path, const std::vector<std::wstring>& hosts);
};

}  // namespace PORTSCAN
