#include "settings/pages/Smb1Probe.h"

#include "foundation/CommandRunner.h"
#include "foundation/Trace.h"
#include "foundation/Synchronization.h"

namespace SYSTEM {

namespace {
constexpr DWORD kProbeTimeoutMs = 5000;

}  // namespace

bool RunOutputProbe(const std::wstring& commandLine, const std::wstring& wanted, DWORD timeoutMs,
                    const std::atomic<bool>* cancel) {
    try {
        CommandRunner runner(commandLine);
        if (!runner.Started()) return false;
        const ULONGLONG deadline = GetTickCount64() + timeoutMs;
        // Reading while waiting keeps a full pipe from stalling the child.
        while (!runner.Finished()) {
            runner.ReadOutput();
            if (cancel && cancel->load()) break;
            if (GetTickCount64() >= deadline) {
                CV_TRACE(L"SYSTEM::RunOutputProbe", L"The command did not end in time: " + commandLine);
                break;
            }
            WaitForSingleObject(runner.ProcessHandle(), 20);
        }
        std::wstring output = runner.ReadOutput();
        runner.Wait(0);
        return output.size() >= wanted.size() && output.find(wanted) != std::wstring::npos;
    } catch (...) {
        CV_TRACE(L"SYSTEM::RunOutputProbe", L"The command could not be run: " + commandLine);
        return false;
    }
}

bool IsSmb1ClientConfigured(const std::atomic<bool>* cancel) {
    std::wstring sc = FindSystemProgram(L"sc");
    if (sc.empty()) return false;
    return RunOutputProbe(L"\"" + sc + L"\" qc mrxsmb10", L"QueryServiceConfig SUCCESS", kProbeTimeoutMs, cancel);
}

Smb1ProbeThread::Smb1ProbeThread(HWND target, UINT message) : _target(target), _message(message) {
    auto probe = Smb1ProbeSlot::Current();
    _thread = std::thread([this, probe] {
        bool found = probe(&_cancel);
        SlimGuard lock(_lock);
        if (!_cancel && _target) PostMessageW(_target, _message, found ? 1 : 0, 0);
    });
}

Smb1ProbeThread::~Smb1ProbeThread() {
    Stop();
    if (_thread.joinable()) _thread.join();
}

void Smb1ProbeThread::Stop() {
    SlimGuard lock(_lock);
    _cancel = true;
    _target = nullptr;
}

}  // namespace SYSTEM
