#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "tools/portscan/ServicesList.h"

using PORTSCAN::ServicesList;

TEST(ServicesList, FileLinesBecomeListLines) {
    struct Case {
        std::string fileLine;
        bool ok;
        std::string listLine;
    };
    const Case cases[] = {
        {"echo                7/tcp", true, "echo                7  "},
        {"\t\t  ftp\t\t21/tcp\t\t\t\t# File Transfer\r", true, "ftp                21  # File Transfer"},
        {"https 443/tcp https # secure\n", true, "https             443  # secure"},
        {"averyveryverylongname 8080/tcp", true, "averyveryverylongname  8080  "},
        {"# only a comment", false, ""},
        {"  \t# comment after blanks", false, ""},
        {"   # comment after spaces", false, ""},
        {"", false, ""},
        {"\r", false, ""},
        {"lonely", false, ""},
        {"name # 80/tcp", false, ""},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(ServicesList::FormatLine(c.fileLine, out), c.ok) << c.fileLine;
        if (c.ok) {
            EXPECT_EQ(out, c.listLine) << c.fileLine;
        }
    }
}

TEST(ServicesList, ReadKeepsFileOrderAndOneLinePerService) {
    TESTS::TempDir dir;
    const std::wstring path = dir.Write(L"services",
                                        "# services\r\n"
                                        "echo                7/tcp\r\n"
                                        "echo                7/udp\r\n"
                                        "ftp                21/tcp     # File Transfer\r\n"
                                        "ECHO                7/udp\r\n"
                                        "discard             9/tcp    sink null\r\n"
                                        "\r\n"
                                        "ftp                21/udp\r\n");
    const std::vector<std::wstring> expected{
        L"echo                7  ",
        L"ftp                21  # File Transfer",
        L"discard             9  ",
    };
    EXPECT_EQ(ServicesList::Read(path), expected);
    EXPECT_TRUE(ServicesList::Read(dir.File(L"missing")).empty());
}

TEST(ServicesList, PortOfALine) {
    struct Case {
        std::wstring line;
        bool ok;
        int port;
    };
    const Case cases[] = {
        {L"echo                7  ", true, 7},
        {L"https             443  # secure", true, 443},
        {L"x               65535  ", true, 65535},
        {L"averyveryverylongname  8080  ", true, 8080},
        {L"odd               abc  ", false, 0},
        {L"odd             65536  ", false, 0},
        {L"odd            1234567  ", false, 0},
        {L"nothing", false, 0},
        {L"", false, 0},
    };
    for (const auto& c : cases) {
        int port = -1;
        EXPECT_EQ(ServicesList::PortOfLine(c.line, port), c.ok) << c.line.c_str();
        if (c.ok) {
            EXPECT_EQ(port, c.port) << c.line.c_str();
        }
    }
    // The port stands in characters 17 to 21 of a line of a short name.
    const std::wstring line = L"echo                7  ";
    EXPECT_EQ(line.substr(16, 5), L"    7");
}

TEST(ServicesList, DefaultPathIsUnderTheSystemFolder) {
    std::wstring path = ServicesList::DefaultPath();
    CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
    EXPECT_TRUE(path.ends_with(L"\\system32\\drivers\\etc\\services")) << path.c_str();
}
