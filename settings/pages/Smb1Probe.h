#pragma once
// Whether the system's SMB 1 client driver service is configured: the
// output of "sc.exe qc mrxsmb10" names "QueryServiceConfig SUCCESS". The
// child runs off the UI thread with a time limit; its result is posted to a
// window.

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/Synchronization.h"
#include "foundation/ServiceSlot.h"

namespace SYSTEM {

// Runs the command, drains its output until it ends or the time limit
// passes (then it is ended), and tells whether the output holds the text.
bool RunOutputProbe(const std::wstring& commandLine, const std::wstring& wanted, DWORD timeoutMs,
                    const std::atomic<bool>* cancel = nullptr);
// The probe of the SMB 1 client: the system's sc.exe by its full path.
bool IsSmb1ClientConfigured(const std::atomic<bool>* cancel = nullptr);

// The probe run by the pages: IsSmb1ClientConfigured unless a test put
// another in.
struct Smb1ProbeSeam;
using Smb1ProbeSlot =
    Slot<FunctionSeam<Smb1ProbeSeam, bool(const std::atomic<bool>* cancel), &IsSmb1ClientConfigured>>;

// One probe on its own thread; posts (message, found, 0) to the window when
// it ends, unless stopped before. The destructor stops and joins it.
class Smb1ProbeThread {
public:
    Smb1ProbeThread(HWND target, UINT message);
    ~Smb1ProbeThread();
    Smb1ProbeThread(const Smb1ProbeThread&) = delete;
    Smb1ProbeThread& operator=(const Smb1ProbeThread&) = delete;
    void Stop();

private:
    SlimLock _lock;
    HWND _target;
    UINT _message;
    std::atomic<bool> _cancel{false};
    std::thread _thread;
};

}  // namespace SYSTEM
