#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "TestSupport.h"
#include "foundation/ProgramState.h"
#include "net/ValueValidator.h"

using VALID::ValueValidator;

namespace {

// "UTC+h:mm" / "UTC-h:mm" of a correction in minutes.
std::wstring ZoneText(int minutes) {
    const int a = minutes < 0 ? -minutes : minutes;
    wchar_t buf[32];
    swprintf(buf, 32, L"UTC%lc%d:%02d", minutes < 0 ? L'-' : L'+', a / 60, a % 60);
    return buf;
}

}  // namespace

TEST(TimezoneOption, AcceptsTheFortyOfferedOffsets) {
    const auto& offsets = ValueValidator::TimezoneOffsets();
    ASSERT_EQ(offsets.size(), 40u);
    EXPECT_EQ(offsets.front(), 840);
    EXPECT_EQ(offsets.back(), -720);
    for (int offset : offsets) {
        int minutes = 99999;
        EXPECT_TRUE(ValueValidator::TimezoneCheckAndSetting(ZoneText(offset).c_str(), minutes)) << ZoneText(offset);
        EXPECT_EQ(minutes, offset);
    }
}

TEST(TimezoneOption, ReadsTheZoneTextForms) {
    const struct {
        const wchar_t* text;
        int minutes;  // when accepted
        const wchar_t* refusal;  // trace text when refused
    } cases[] = {
        {L"UTC", 0, nullptr},
        {L"UTC+9", 540, nullptr},
        {L"UTC+09:00", 540, nullptr},
        {L"UTC-3", -180, nullptr},
        {L"UTC-3:30", -210, nullptr},
        {L"UTC+5:45", 345, nullptr},
        {L"UTC+5.75", 345, nullptr},
        {L"UTC 9", 540, nullptr},
        {L"UTC+9:15", 0, L"補正値の範囲エラー"},
        {L"UTC+2:30", 0, L"補正値の範囲エラー"},
        {L"UTC+15", 0, L"補正値の範囲エラー"},
        {L"UTC+1e300", 0, L"補正値の範囲エラー"},
        {L"JST+9", 0, L"UTC時刻不正"},
        {L"UT", 0, L"UTC時刻不正"},
        {L"utc+9", 0, L"UTC時刻不正"},
        {L"", 0, L"UTC時刻不正"},
        {L"UTC+1:2:3", 0, L"時刻形式不正"},
        {L"UTC+x", 0, L"数値変換エラー"},
        {L"UTC+:30", 0, L"数値変換エラー"},
        // Not numbers even though a lenient reader takes them.
        {L"UTC+9abc", 0, L"数値変換エラー"},
        {L"UTC+nan", 0, L"数値変換エラー"},
        {L"UTC+inf", 0, L"数値変換エラー"},
        {L"UTC+1e400", 0, L"数値変換エラー"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        TESTS::TraceCapture trace;
        int minutes = 12345;
        const bool ok = ValueValidator::TimezoneCheckAndSetting(c.text, minutes);
        if (!c.refusal) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(minutes, c.minutes);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(minutes, 12345);
            const std::wstring expected = std::wstring(L"[VALID::ValueValidator::TimezoneCheckAndSetting] ") + c.refusal;
            EXPECT_NE(trace.Text().find(expected), std::wstring::npos) << trace.Text();
        }
    }
}

class PathOption : public testing::Test {
protected:
    bool Check(const std::wstring& text, int kind, size_t size = 1024) {
        std::wmemset(target, L'#', 1024);
        target[1023] = L'\0';
        return ValueValidator::FileCheckAndSetting(text.c_str(), target, size, kind);
    }
    bool Untouched() const { return target[0] == L'#'; }

    TESTS::TempDir folder;
    wchar_t target[1024];
};

TEST_F(PathOption, SettingsFileInPlaceOrBesideTheProgram) {
    const std::wstring file = folder.Write(L"other.ini", "[Corvale]\r\n");
    EXPECT_TRUE(Check(file, VALID::PATH_SETTINGS_FILE));
    EXPECT_EQ(std::wstring(target), file);

    // A bare name that exists only in the program's folder.
    const std::wstring bare = L"option_check_" + std::to_wstring(GetCurrentProcessId()) + L".ini";
    const std::wstring beside = SYSTEM::ProgramFile(bare);
    HANDLE h = CreateFileW(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(Check(bare, VALID::PATH_SETTINGS_FILE));
    EXPECT_EQ(std::wstring(target), beside);
    // The full path does not fit a buffer one character short.
    EXPECT_FALSE(Check(bare, VALID::PATH_SETTINGS_FILE, beside.size()));
    EXPECT_TRUE(Untouched());
    DeleteFileW(beside.c_str());

    EXPECT_FALSE(Check(folder.Path() + L"\\missing.ini", VALID::PATH_SETTINGS_FILE));
    EXPECT_FALSE(Check(L"", VALID::PATH_SETTINGS_FILE));
    EXPECT_TRUE(Untouched());
}

TEST_F(PathOption, LogFolderAndLogFileName) {
    EXPECT_TRUE(Check(folder.Path(), VALID::PATH_LOG_FOLDER));
    EXPECT_EQ(std::wstring(target), folder.Path());
    const std::wstring file = folder.Write(L"a.txt", "x");
    EXPECT_FALSE(Check(file, VALID::PATH_LOG_FOLDER));
    EXPECT_FALSE(Check(folder.Path() + L"\\missing", VALID::PATH_LOG_FOLDER));
    EXPECT_FALSE(Check(folder.Path() + std::wstring(300, L'x'), VALID::PATH_LOG_FOLDER));

    EXPECT_TRUE(Check(L"run.log", VALID::PATH_LOG_FILE));  // need not exist
    EXPECT_STREQ(target, L"run.log");
    EXPECT_FALSE(Check(L"logs\\run.log", VALID::PATH_LOG_FILE));
    EXPECT_FALSE(Check(L"", VALID::PATH_LOG_FILE));
    // Seven characters and the terminator need eight.
    EXPECT_FALSE(Check(L"run.log", VALID::PATH_LOG_FILE, 7));
    EXPECT_TRUE(Untouched());
    EXPECT_TRUE(Check(L"run.log", VALID::PATH_LOG_FILE, 8));
    EXPECT_STREQ(target, L"run.log");
    EXPECT_FALSE(Check(L"run.log", 5));
    EXPECT_FALSE(ValueValidator::FileCheckAndSetting(L"run.log", nullptr, 1024, VALID::PATH_LOG_FILE));
}

TEST_F(PathOption, TraceFile) {
    EXPECT_FALSE(Check(folder.Path() + L"\\missing\\trace.log", VALID::PATH_TRACE_FILE));
    EXPECT_TRUE(Check(L"trace.log", VALID::PATH_TRACE_FILE));  // created later
    EXPECT_STREQ(target, L"trace.log");
    const std::wstring inFolder = folder.Path() + L"\\new.log";
    EXPECT_TRUE(Check(inFolder, VALID::PATH_TRACE_FILE));
    EXPECT_EQ(std::wstring(target), inFolder);
    EXPECT_FALSE(Check(folder.Path() + L"\\bad?.log", VALID::PATH_TRACE_FILE));
    EXPECT_FALSE(Check(inFolder, VALID::PATH_TRACE_FILE, inFolder.size()));
}
