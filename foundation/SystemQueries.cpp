#include "SystemQueries.h"

#include <windows.h>
#include <shlwapi.h>

#include <memory>
#include <type_traits>

#include "CommandRunner.h"

namespace SYSTEM {

bool IsDirectory(const std::wstring& path) { return !path.empty() && PathIsDirectoryW(path.c_str()) != FALSE; }

std::wstring MsgExeCandidate(bool wow64) {
    wchar_t folder[MAX_PATH] = {};
    UINT n = wow64 ? GetWindowsDirectoryW(folder, MAX_PATH) : GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return std::wstring(folder) + (wow64 ? L"\\sysnative\\" : L"\\") + L"msg.exe";
}

std::wstring FindMsgProgram() { return FindSystemProgram(L"msg"); }

bool MsgExeExists() {
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64)) wow64 = FALSE;
    std::wstring path = MsgExeCandidate(wow64 != FALSE);
    return !path.empty() && PathFileExistsW(path.c_str()) != FALSE;
}

bool IsServiceRunning(const std::wstring& name, SERVICE_STATUS* status) {
    using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, decltype(&CloseServiceHandle)>;
    SERVICE_STATUS local{};
    SERVICE_STATUS& read = status ? *status : local;
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT), &CloseServiceHandle);
    if (!manager) return false;
    ServiceHandle service(OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_STATUS), &CloseServiceHandle);
    if (!service) return false;
    return QueryServiceStatus(service.get(), &read) != FALSE && read.dwCurrentState == SERVICE_RUNNING;
}

}  // namespace SYSTEM
