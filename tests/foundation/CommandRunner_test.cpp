// Child processes as a user sees them: all output read, intact, no hang.

#include <gtest/gtest.h>

#include "foundation/CommandRunner.h"
#include "foundation/StringUtil.h"

using namespace SYSTEM;

namespace {

// Polls like the program's callers do, up to a time limit.
std::wstring RunToEnd(CommandRunner& runner, DWORD limitMs = 30000) {
    const DWORD start = GetTickCount();
    while (!runner.Finished() && GetTickCount() - start < limitMs) {
        runner.ReadOutput();
        Sleep(20);
    }
    return runner.ReadOutput();
}

}  // namespace

TEST(AnsiStreamDecoder, ACharacterSplitBetweenReadsArrivesWhole) {
    const std::wstring text = L"ネットワーク 192.168.0.1 応答なし\r\nｶﾅ混在ABC";
    const std::string bytes = STRING::WideToMultiByte(text, 932);
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        AnsiStreamDecoder decoder(932);
        std::wstring out = decoder.Feed(std::string_view(bytes).substr(0, cut));
        out += decoder.Feed(std::string_view(bytes).substr(cut));
        out += decoder.Flush();
        ASSERT_EQ(out, text) << "cut at " << cut;
    }
    // A zero byte does not cut off what follows it.
    AnsiStreamDecoder decoder(932);
    EXPECT_EQ(decoder.Feed(std::string("ab\0cd", 5)), L"abcd");
}

TEST(CommandRunner, JapaneseOutputLongerThanOneReadIsCapturedIntact) {
    // About 9,000 bytes: more than the pipe holds, so the child blocks until
    // the runner reads, and the text comes in many reads.
    CommandRunner runner(L"cmd /c for /L %i in (1,1,300) do @echo 行%i：ネットワークに到達できません。");
    ASSERT_TRUE(runner.Started());
    const std::wstring output = RunToEnd(runner);
    ASSERT_TRUE(runner.Finished());
    auto lines = STRING::SplitToList(STRING::ReplaceAll(output, L"\r\n", L"\n"), L"\n");
    ASSERT_EQ(lines.size(), 300u);
    int n = 1;
    for (const auto& line : lines) {
        ASSERT_EQ(line, L"行" + std::to_wstring(n) + L"：ネットワークに到達できません。");
        ++n;
    }
    // After the end, polls return the same text.
    EXPECT_EQ(runner.ReadOutput(), output);
}

TEST(CommandRunner, StandardErrorIsCapturedAndTheChildReadsNoInput) {
    // "set /p" reads a line from standard input: from NUL it gets nothing and
    // goes on at once instead of waiting for a pipe that never ends.
    CommandRunner runner(L"cmd /c (echo 出力 & echo エラー 1>&2 & set /p X=入力: & echo 終了)");
    const std::wstring output = RunToEnd(runner, 20000);
    EXPECT_TRUE(runner.Finished());
    EXPECT_NE(output.find(L"出力"), std::wstring::npos);
    EXPECT_NE(output.find(L"エラー"), std::wstring::npos);
    EXPECT_NE(output.find(L"終了"), std::wstring::npos);
}

TEST(CommandRunner, ACommandThatPrintsNothingOrDoesNotExist) {
    CommandRunner quiet(L"cmd /c rem");
    EXPECT_EQ(RunToEnd(quiet), L"");
    EXPECT_TRUE(quiet.Finished());

    CommandRunner missing(L"no_such_program_corvale.exe /x");
    EXPECT_FALSE(missing.Started());
    EXPECT_EQ(missing.ReadOutput(), L"");
    EXPECT_TRUE(missing.Finished());
    const DWORD start = GetTickCount();
    missing.Wait();
    EXPECT_LT(GetTickCount() - start, 1000u);
}

TEST(CommandRunner, CancelEndsARunningChild) {
    CommandRunner runner(L"ping -n 30 127.0.0.1");
    ASSERT_TRUE(runner.Started());
    HANDLE process = nullptr;
    DuplicateHandle(GetCurrentProcess(), runner.ProcessHandle(), GetCurrentProcess(), &process, SYNCHRONIZE, FALSE, 0);
    Sleep(300);
    // Still running: a poll returns at once with what has arrived.
    const DWORD pollStart = GetTickCount();
    runner.ReadOutput();
    EXPECT_LT(GetTickCount() - pollStart, 500u);
    EXPECT_FALSE(runner.Finished());

    const DWORD start = GetTickCount();
    runner.Wait(500);
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
    CloseHandle(process);
    EXPECT_EQ(runner.ProcessHandle(), nullptr);
    runner.ReadOutput();
    EXPECT_TRUE(runner.Finished());
}

TEST(CommandRunner, SystemProgramsAreFoundInTheSystemFolder) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring cmd = FindSystemProgram(L"cmd");
    EXPECT_EQ(_wcsicmp(cmd.c_str(), (std::wstring(system) + L"\\cmd.exe").c_str()), 0) << cmd;
    EXPECT_EQ(FindSystemProgram(L"..\\cmd"), L"");
    EXPECT_EQ(FindSystemProgram(L"no_such_program_corvale"), L"");
}

TEST(CommandRunner, ABareNameRunsFromTheSystemFolderOnly) {
    // A program planted beside this program under a name the system folder
    // lacks is not started; a full path still is.
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring planted(self);
    planted = planted.substr(0, planted.rfind(L'\\')) + L"\\corvale_planted.exe";
    ASSERT_TRUE(CopyFileW(FindSystemProgram(L"cmd").c_str(), planted.c_str(), FALSE));
    CommandRunner bare(L"corvale_planted /c echo planted");
    EXPECT_FALSE(bare.Started());
    EXPECT_EQ(bare.StartError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RunToEnd(bare), L"");

    CommandRunner full(L"\"" + planted + L"\" /c echo 全体のパス& exit 7");
    EXPECT_TRUE(full.Started());
    EXPECT_EQ(full.StartError(), 0u);
    EXPECT_NE(RunToEnd(full).find(L"全体のパス"), std::wstring::npos);
    DWORD code = 0;
    EXPECT_TRUE(full.GetExitCode(code));
    EXPECT_EQ(code, 7u);
    DeleteFileW(planted.c_str());
}
