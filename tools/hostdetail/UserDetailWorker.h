#pragma once
// The account detail of one user on a host, as the twelve texts of the user
// page of the host details.

#include <string>
#include <vector>

#include "foundation/Worker.h"
#include "tools/hostdetail/HostDetailData.h"

namespace WORKER {

class UserDetailWorker : public Worker_Base {
public:
    // `result` belongs to the caller and must outlive the run.
    UserDetailWorker(UserDetailInfo* result, std::wstring host, std::wstring userName);
    void exec() override;
    // Fills the values; false when the user name is not a valid account
    // name or the host gave no account.
    bool GetUserInfo();

    const std::vector<std::wstring>& Values() const { return _values; }

private:
    std::vector<std::wstring> _values;
    UserDetailInfo* _result;
    std::wstring _host;
    std::wstring _userName;
};

}  // namespace WORKER
