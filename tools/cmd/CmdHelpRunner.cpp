#include "tools/cmd/CmdHelpRunner.h"

#include "foundation/CommandRunner.h"
#include "foundation/Trace.h"

namespace CMD {

HelpRun RunHelpProgram(const std::wstring& commandLine, const std::function<void(const std::wstring&)>& grew) {
    HelpRun run;
    auto timings = HelpTimingsSlot::Current();
    SYSTEM::CommandRunner runner(commandLine);
    run.started = runner.Started();
    if (!run.started) {
        run.error = runner.StartError();
        return run;
    }
    const ULONGLONG end = GetTickCount64() + timings->TimeoutMs();
    size_t shown = 0;
    for (;;) {
        const std::wstring& output = runner.ReadOutput();
        if (output.size() > shown) {
            shown = output.size();
            if (grew) grew(output);
        }
        if (runner.Finished()) break;
        if (GetTickCount64() >= end) {
            run.timedOut = true;
            CV_TRACE(L"CMD::RunHelpProgram", L"time-out: " + commandLine);
            break;
        }
        WaitForSingleObject(runner.ProcessHandle(), timings->PollMs());
    }
    run.output = runner.ReadOutput();
    return run;  // the runner ends a program that still runs
}

}  // namespace CMD
