// A command's help program: its text is collected, and one that never ends
// is stopped at the time limit.

#include <gtest/gtest.h>

#include "FakeCommands.h"
#include "foundation/ServiceSlot.h"
#include "tools/cmd/CmdHelpRunner.h"
#include "tools/cmd/CommandForm.h"

using namespace TESTS;

namespace {

class ShortTimings : public CMD::HelpTimings {
public:
    DWORD TimeoutMs() override { return 1500; }
    DWORD PollMs() override { return 20; }
};

}  // namespace

TEST(CmdHelpRunner, HelpTextIsCollectedAndAProgramThatNeverEndsIsStopped) {
    FakeCommands fakes({L"tracert"});
    const std::wstring help = L"使用法: tracert [-d] [-h 最大ホップ数] ターゲット名\r\n\r\nオプション:\r\n";
    fakes.RecordHelp(L"tracert", help);
    const std::wstring line = CMD::HelpCommandLine(L"\"" + CMD::CommandProgram(L"TRACERT") + L"\"", L"TRACERT", L"");
    int grew = 0;
    CMD::HelpRun run = CMD::RunHelpProgram(line, [&grew](const std::wstring&) { ++grew; });
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.output, help);
    EXPECT_GE(grew, 1);
    EXPECT_NE(fakes.Commands().find(L" /?"), std::wstring::npos);

    fakes.NeverEnds(L"tracert", true);
    DWORD elapsed = 0;
    {
        SYSTEM::ScopedSlot<CMD::HelpTimingsSlot> shorter(std::make_shared<ShortTimings>());
        const DWORD start = GetTickCount();
        run = CMD::RunHelpProgram(line);
        elapsed = GetTickCount() - start;
    }
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.output, help);  // what arrived is kept
    EXPECT_LT(elapsed, 5000u);
    EXPECT_TRUE(FakeCommands::ProcessEnded(fakes.LastProcessId(L"tracert")));
}
