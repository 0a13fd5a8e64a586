#pragma once
// Small questions asked of the local system.

#include <windows.h>

#include <string>

namespace SYSTEM {

bool IsDirectory(const std::wstring& path);
// Whether the system's message program msg.exe is present. A 32-bit process
// on 64-bit Windows looks through the "sysnative" alias of the system folder.
bool MsgExeExists();
// The same check, under the name the main window uses.
inline bool GetMsgExePath() { return MsgExeExists(); }
// The path MsgExeExists tests, for a process that is (or is not) under WOW64.
std::wstring MsgExeCandidate(bool wow64);
// Whether the local service of that name is running (SERVICE_RUNNING). The
// status read goes to `status` when one is given. False for an unknown
// service and whenever the service manager cannot be asked.
bool IsServiceRunning(const std::wstring& name, SERVICE_STATUS* status = nullptr);

}  // namespace SYSTEM
