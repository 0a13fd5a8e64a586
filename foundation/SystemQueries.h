#pragma once
// Small questions asked of the local system.

#include <windows.h>

#include <string>

#include "foundation/ServiceSlot.h"

namespace SYSTEM {

bool IsDirectory(const std::wstring& path);
// Whether the system's message program msg.exe is present. A 32-bit process
// on 64-bit Windows looks through the "sysnative" alias of the system folder.
bool MsgExeExists();
// The message program the program runs to send a console message: the
// system folder's msg (FindSystemProgram); empty when there is none, and
// then nothing is started. Tests put another program in.
std::wstring FindMsgProgram();
struct MsgProgramSeam;
using MsgProgramSlot = Slot<FunctionSeam<MsgProgramSeam, std::wstring(), &FindMsgProgram>>;
inline std::wstring MsgProgramPath() { return MsgProgramSlot::Current()(); }
// Whether a message program is there (the main window greys its message
// command without one).
inline bool GetMsgExePath() { return !MsgProgramPath().empty(); }
// The path MsgExeExists tests, for a process that is (or is not) under WOW64.
std::wstring MsgExeCandidate(bool wow64);
// Whether the local service of that name is running (SERVICE_RUNNING). The
// status read goes to `status` when one is given. False for an unknown
// service and whenever the service manager cannot be asked.
bool IsServiceRunning(const std::wstring& name, SERVICE_STATUS* status = nullptr);

}  // namespace SYSTEM
