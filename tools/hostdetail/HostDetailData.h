#pragma once
// The content of one page of the host details (the account of a user, or
// the inventory of a host): the values of its rows, its shares and printers.

#include <string>
#include <unordered_map>
#include <vector>

struct HostDetailData {
    std::vector<std::wstring> rows = std::vector<std::wstring>(12);
    int rowCount = 12;
    // Rows are shown only when ready; not available: gathering failed.
    bool ready = false;
    bool available = true;
    // Share key "　　" + name to its path; printer index text to its name.
    std::unordered_map<std::wstring, std::wstring> shares;
    std::unordered_map<std::wstring, std::wstring> printers;

    // Empty rows of the page, ready and available.
    void Reset(int count) {
        rowCount = count;
        rows.assign(12, L"");
        shares.clear();
        printers.clear();
        ready = true;
        available = true;
    }
};

// The records as the workers call them.
using HostDetailInfo = HostDetailData;
using UserDetailInfo = HostDetailData;
