#pragma once
// The services list that the port scan settings offer: one line per service
// of the system's services file, "%-15s%6s  %s" of name, port and comment,
// so that the port stands right-aligned in characters 16 to 21.

#include <string>
#include <vector>

namespace PORTSCAN {

class ServicesList {
public:
    // The system folder followed by "\drivers\etc\services".
    static std::wstring DefaultPath();

    // The list lines of the file in file order; the tcp and udp entries of
    // one service give one line. A file that cannot be opened gives none.
    static std::vector<std::wstring> Read(const std::wstring& path);

    // The list line of one line of the file (narrow, as the file holds it);
    // false for comment lines, empty lines and lines without a port field.
    static bool FormatLine(const std::string& fileLine, std::string& listLine);

    // The port of a list line: its second blank-separated field. False when
    // that is no number from 0 to 65535.
    static bool PortOfLine(const std::wstring& listLine, int& port);
};

}  // namespace PORTSCAN
