#pragma once
// Runs a command's help program (its "/?" or "/help") and collects what it
// prints, polling with a pause and giving up after a time limit.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/ServiceSlot.h"

namespace CMD {

// How long a help program may run, and the pause between polls. The
// platform's: 10 seconds, 50 ms.
class HelpTimings {
public:
    virtual ~HelpTimings() = default;
    virtual DWORD TimeoutMs() = 0;
    virtual DWORD PollMs() = 0;
};

class PlatformHelpTimings : public HelpTimings {
public:
    DWORD TimeoutMs() override { return 10000; }
    DWORD PollMs() override { return 50; }
};

// The program-wide timings (tests give shorter ones).
using HelpTimingsSlot = SYSTEM::ServiceSlot<HelpTimings, PlatformHelpTimings>;

struct HelpRun {
    std::wstring output;
    bool started = false;
    // Why it did not start.
    DWORD error = 0;
    // The program was still running at the time limit and was ended.
    bool timedOut = false;
};

// Runs the line and polls until the program ends or the time is up (then
// it is ended and what arrived is kept). `grew` gets the whole output each
// time it has grown. The pipe's exception leaves here.
HelpRun RunHelpProgram(const std::wstring& commandLine,
                       const std::function<void(const std::wstring&)>& grew = nullptr);

}  // namespace CMD
