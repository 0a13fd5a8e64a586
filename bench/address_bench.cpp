// Address ranges and result-list cell checks: the work of a ping sweep over a
// large range and of loading a large result list. Only text is handled;
// nothing is sent anywhere.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "net/ValueValidator.h"
#include "net/IPAddrConverter.h"
#include "net/IPAddressScopeFactory.h"

namespace {

double Seconds() {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(freq.QuadPart);
}

// Expands the scope of a /16 with one exclusion into address objects, as the
// sweep does before it pings each address.
void RangeExpansion() {
    const int rounds = 20;
    size_t addresses = 0, textChars = 0;
    const double start = Seconds();
    for (int round = 0; round < rounds; ++round) {
        IP::IPAddressScopeFactory<AF_INET> scope;
        scope.Add(IP::SCOPE_SEARCH, L"10.20.0.0/16");
        scope.Add(IP::SCOPE_EXCLUDE, L"10.20.255.255");
        for (const auto& range : scope.GetRangeVec()) {
            const ULONG first = ntohl(range.start), end = ntohl(range.end);
            for (ULONG host = first; host != end; ++host) {
                SOCKADDR_INET sa{};
                sa.si_family = AF_INET;
                sa.Ipv4.sin_addr.S_un.S_addr = htonl(host);
                IP::IPAddr addr(sa);
                textChars += addr.text.size();
                ++addresses;
            }
        }
    }
    const double elapsed = Seconds() - start;
    std::printf("addr: range expansion of a /16 (%d rounds, %zu addresses): %.0f addresses/s\n", rounds, addresses,
                static_cast<double>(addresses) / elapsed);
    // Reading padded texts back, as a loaded result list does.
    const double start2 = Seconds();
    size_t parsed = 0;
    for (ULONG host = 0x0A140000; host < 0x0A150000; ++host) {
        SOCKADDR_INET sa{};
        sa.si_family = AF_INET;
        sa.Ipv4.sin_addr.S_un.S_addr = htonl(host);
        if (IP::IPAddr(IP::IPAddr(sa).ToPaddedText(IP::PAD_ZERO), IP::PAD_ZERO).valid) ++parsed;
    }
    std::printf("addr: padded text render and parse of a /16: %.0f addresses/s\n",
                static_cast<double>(parsed) / (Seconds() - start2));
    if (textChars == 0) std::printf("(nothing rendered)\n");
}

// ValidateColItem over the 16 columns of a 65,536-row result list.
void ColumnChecks() {
    const int rows = 65536, columns = 16;
    std::vector<std::wstring> row = {L"10.20.1.1",
                                     L"host-0001",
                                     L"",
                                     L"00-1A-2B-3C-4D-5E",
                                     L"株式会社テスト",
                                     L"user01",
                                     L"Windows 10 Pro",
                                     L"",
                                     L"",
                                     L"",
                                     L"",
                                     L"1",
                                     L"WORKGROUP",
                                     L"",
                                     L"comment",
                                     L"2024/02/29 10:00:00"};
    size_t valid = 0;
    const double start = Seconds();
    for (int r = 0; r < rows; ++r) {
        row[0] = L"10.20." + std::to_wstring((r >> 8) & 0xFF) + L"." + std::to_wstring(r & 0xFF);
        for (int c = 0; c < columns; ++c) {
            int kind = 0;
            if (VALID::ValueValidator::ValidateColItem(row[c], c, VALID::SEARCH_PING, kind)) ++valid;
        }
    }
    const double elapsed = Seconds() - start;
    const double cells = static_cast<double>(rows) * columns;
    std::printf("addr: ValidateColItem over 65,536 x 16 cells (%zu valid): %.0f cells/s\n", valid, cells / elapsed);
}

}  // namespace

int main() {
    RangeExpansion();
    ColumnChecks();
    return 0;
}
