#pragma once
// The inventory of one Windows host for the host details: computer system,
// operating system, processor and BIOS through WMI, then its file shares
// and shared printers.

#include <atomic>
#include <string>
#include <vector>

#include "foundation/Worker.h"
#include "tools/hostdetail/HostDetailData.h"

namespace WORKER {

class HostDetailWorker : public Worker_Base {
public:
    // target "": this computer. accountType 0: the running user's
    // credentials; 1: userName and password (an empty user name counts as
    // not given).
    HostDetailWorker(HostDetailInfo* result, std::wstring target, std::wstring userName, std::wstring password,
                     int accountType);
    void exec() override;

    // The twelve WMI values in query order; false when the connection or a
    // query failed (the reason in the debug log).
    bool GetInfoFromWmi(std::vector<std::wstring>& values);
    // server: "\\\\host", or "" for this computer.
    void GetShareInfo(const std::wstring& server);
    void GetPrinterInfo(const std::wstring& server);

    // The BIOS text from its maker, version and CIM release date.
    static std::wstring BiosText(const std::wstring& maker, const std::wstring& version, const std::wstring& date);
    // A kilobyte count + " KB"; "" stays "".
    static std::wstring KbText(const std::wstring& kilobytes);
    // A byte count as kilobytes + " KB"; "" stays "".
    static std::wstring BytesAsKbText(const std::wstring& bytes);

    // How long one WMI result may take.
    DWORD wmiTimeoutMs = 30000;

private:
    HostDetailInfo* _result;
    std::wstring _target;
    std::wstring _userName;
    std::wstring _password;
    int _accountType;
    std::vector<std::wstring> _wmiValues;
};

}  // namespace WORKER
