#pragma once
// The details of one host for the host detail window: the account of a user
// and the host's inventory. This computer is asked locally as the running
// user; another host must accept a TCP connection on 135, 445 or 139 and is
// asked with the account of the settings file.
//
// Each job fills records of its own; its owner takes them once the job is
// done, so a job given up meanwhile never writes what a newer one shows.

#include <atomic>
#include <memory>
#include <string>

#include "foundation/Worker.h"
#include "net/PortProbe.h"
#include "tools/hostdetail/HostDetailData.h"
#include "tools/hostdetail/HostDetailWorker.h"
#include "tools/hostdetail/UserDetailWorker.h"

namespace WORKER {

class DetailInfoWorker : public Worker_Base {
public:
    DetailInfoWorker(std::wstring host, std::wstring userName);
    void exec() override;
    // Gives the job up: it stops at its next step.
    void Cancel() override;

    // Read once the job is done.
    UserDetailInfo userRecord;
    HostDetailInfo hostRecord;
    // False when the host could not be reached for the details.
    bool ok = true;
    std::atomic<bool> cancelRequest{false};

private:
    void _error();

    std::unique_ptr<UserDetailWorker> _userWorker;
    std::unique_ptr<HostDetailWorker> _hostWorker;
    std::unique_ptr<IP::PortProbe> _probe;
    std::wstring _host;
    std::wstring _userName;
};

}  // namespace WORKER
