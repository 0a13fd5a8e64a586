// The log-mode record and its argument text: the switch and time-zone
// tables, building and reading back, and values that must survive the
// Windows command-line rules (a drive root, blanks, "&").

#include <windows.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/LogmodeSettings.h"
#include "app/StartupOptions.h"
#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"
#include "net/ValueValidator.h"

using namespace TESTS;

namespace {

using Flags = std::array<unsigned char, LogmodeSettings::FLAG_COUNT>;

Flags OnlyFlags(std::initializer_list<int> set) {
    Flags flags{};
    for (int flag : set) flags[static_cast<size_t>(flag)] = 1;
    return flags;
}

LogmodeSettings Parsed(const std::wstring& text) {
    LogmodeSettings record;
    record.flags.fill(1);
    record.ParseArguments(text.c_str(), text.size());
    return record;
}

// The arguments as Windows hands them to the program.
std::vector<std::wstring> ArgvOf(const std::wstring& arguments) {
    const std::wstring line = L"corvale5.exe " + arguments;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> out;
    if (!argv) return out;
    for (int i = 0; i < count; ++i) out.emplace_back(argv[i]);
    LocalFree(argv);
    return out;
}

}  // namespace

TEST(LogmodeSettings, TimeZoneTableIsTheValidatorsOffsetsInOrder) {
    const auto& texts = TimeZoneTexts();
    const auto& offsets = VALID::ValueValidator::TimezoneOffsets();
    ASSERT_EQ(texts.size(), 40u);
    ASSERT_EQ(offsets.size(), 40u);
    const std::pair<int, const wchar_t*> rows[] = {{0, L"UTC + 14:00"},  {2, L"UTC + 12:45"}, {9, L"UTC + 09:00"},
                                                   {10, L"UTC + 08:45"}, {16, L"UTC + 05:30"}, {24, L"UTC"},
                                                   {28, L"UTC - 03:30"}, {36, L"UTC - 09:30"}, {39, L"UTC - 12:00"}};
    for (const auto& [row, text] : rows) EXPECT_EQ(texts[static_cast<size_t>(row)], text) << row;
    for (int row = 0; row < 40; ++row) {
        EXPECT_EQ(TimeZoneMinutes(row), offsets[static_cast<size_t>(row)]);
        EXPECT_EQ(TimeZoneRow(offsets[static_cast<size_t>(row)]), row);
        // The text read by the validator gives the row's offset.
        int minutes = 12345;
        std::wstring compact;
        for (wchar_t c : texts[static_cast<size_t>(row)])
            if (c != L' ') compact += c;
        EXPECT_TRUE(VALID::ValueValidator::TimezoneCheckAndSetting(compact.c_str(), minutes)) << compact;
        EXPECT_EQ(minutes, offsets[static_cast<size_t>(row)]) << compact;
    }
    EXPECT_EQ(TimeZoneRow(541), -1);
}

TEST(LogmodeSettings, SwitchTableHoldsBothFormsInCodeOrder) {
    std::vector<std::wstring> keys;
    for (const auto& [key, entry] : LogmodeSwitchTable()) keys.push_back(key);
    const std::vector<std::wstring> expected = {L"-a", L"-d", L"-f", L"-i", L"-l", L"-z",
                                                L"/a", L"/d", L"/f", L"/i", L"/l", L"/z"};
    EXPECT_EQ(keys, expected);
    const auto& f = LogmodeSwitchTable().at(L"/f");
    EXPECT_EQ(f.flag, LogmodeSettings::FOLDER);
    EXPECT_EQ(f.kind, LogmodeSwitch::LOG_FOLDER);
    EXPECT_EQ(f.text, LogmodeSettings::LOG_FOLDER);
    EXPECT_EQ(LogmodeSwitchTable().at(L"-a").kind, LogmodeSwitch::NO_VALUE);
    EXPECT_EQ(LogmodeSwitchTable().at(L"-z").kind, LogmodeSwitch::TIME_ZONE);
    EXPECT_EQ(LogmodeSwitchTable().at(L"-d").text, LogmodeSettings::TRACE_FILE);
}

TEST(LogmodeSettings, DefaultsBuildTheNameOnlyAndReadBackAlike) {
    const LogmodeSettings defaults;
    EXPECT_EQ(defaults.texts[LogmodeSettings::LOG_FOLDER], SYSTEM::ProgramFolder());
    EXPECT_EQ(defaults.texts[LogmodeSettings::LOG_FILE], L"corvale5.log");
    EXPECT_EQ(defaults.zoneRow, 9);
    const std::wstring text = defaults.BuildArguments();
    EXPECT_EQ(text, L"-t -l \"corvale5.log\"");
    const LogmodeSettings back = Parsed(text);
    EXPECT_EQ(back.flags, OnlyFlags({LogmodeSettings::NAME}));
    EXPECT_EQ(back.texts, defaults.texts);
}

TEST(LogmodeSettings, ArgumentTextsReadBack) {
    const std::wstring folder = SYSTEM::ProgramFolder();
    struct Case {
        const wchar_t* text;
        Flags flags;
        int row;
        const wchar_t* logFile;
    };
    const Case cases[] = {
        {L"-t -a", OnlyFlags({LogmodeSettings::APPEND}), 0, L"corvale5.log"},
        {L"-t -z UTC+5:30", OnlyFlags({LogmodeSettings::ZONE}), 16, L"corvale5.log"},
        {L"-t -z JST", OnlyFlags({LogmodeSettings::ZONE}), 9, L"corvale5.log"},
        // A switch without its value keeps the default value.
        {L"-t -f -l \"day.log\"", OnlyFlags({LogmodeSettings::FOLDER, LogmodeSettings::NAME}), 0, L"day.log"},
        {L"-t /f /l \"day.log\"", OnlyFlags({LogmodeSettings::FOLDER, LogmodeSettings::NAME}), 0, L"day.log"},
        {L"-t -l \"bad|name.log\" -a", OnlyFlags({LogmodeSettings::NAME, LogmodeSettings::APPEND}), 0,
         L"corvale5.log"},
        // The last switch without a value, and unknown tokens.
        {L"x -t -q -z", OnlyFlags({LogmodeSettings::ZONE}), 0, L"corvale5.log"},
        // A quoted "-a" is a value, not a switch.
        {L"-t \"-a\"", OnlyFlags({}), 0, L"corvale5.log"},
    };
    for (const Case& c : cases) {
        LogmodeSettings record;
        record.zoneRow = 0;
        record.flags.fill(1);
        record.texts[LogmodeSettings::LOG_FOLDER] = L"C:\\elsewhere";
        const std::wstring text = c.text;
        record.ParseArguments(text.c_str(), text.size());
        EXPECT_EQ(record.flags, c.flags) << text;
        EXPECT_EQ(record.zoneRow, c.row) << text;
        EXPECT_EQ(record.texts[LogmodeSettings::LOG_FILE], c.logFile) << text;
        EXPECT_EQ(record.texts[LogmodeSettings::LOG_FOLDER], folder) << text;
    }
}

TEST(LogmodeSettings, EverySwitchSetBuildsInTableOrderAndReadsBack) {
    TempDir dir;
    const std::wstring ini = dir.Write(L"run.ini", "[Corvale]\r\n");
    LogmodeSettings record;
    record.flags.fill(1);
    record.texts = {dir.Path(), L"day.log", ini, dir.File(L"trace.log")};
    record.zoneRow = 28;
    const std::wstring text = record.BuildArguments();
    EXPECT_EQ(text, L"-t -a -d \"" + dir.File(L"trace.log") + L"\" -f \"" + dir.Path() + L"\" -i \"" + ini +
                        L"\" -l \"day.log\" -z UTC-03:30");
    const LogmodeSettings back = Parsed(text);
    EXPECT_EQ(back.flags, record.flags);
    EXPECT_EQ(back.texts, record.texts);
    EXPECT_EQ(back.zoneRow, 28);

    // The program's own reading of the same text.
    APP::StartupOptions options;
    APP::ResetStartupOptions(options, SYSTEM::ProgramFolder());
    std::wstring message;
    ASSERT_TRUE(APP::ParseCommandLine(ArgvOf(text), options, message)) << message;
    EXPECT_TRUE(options.unattended);
    EXPECT_TRUE(options.append);
    EXPECT_TRUE(options.debug);
    EXPECT_EQ(options.logFolder, dir.Path());
    EXPECT_EQ(options.logFileName, L"day.log");
    EXPECT_EQ(options.settingsPath, ini);
    EXPECT_EQ(options.tracePath, dir.File(L"trace.log"));
    EXPECT_EQ(options.zoneMinutes, -210);
}

TEST(LogmodeSettings, FoldersSurviveTheCommandLineRules) {
    TempDir dir;
    const std::wstring blanks = dir.File(L"log folder");
    const std::wstring ampersand = dir.File(L"R&D");
    const std::wstring trailing = dir.File(L"R&D x") + L"\\";
    for (const auto& folder : {blanks, ampersand, trailing}) ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));

    // A drive root: its backslash must not escape the closing quote.
    LogmodeSettings root;
    root.flags[LogmodeSettings::FOLDER] = 1;
    root.texts[LogmodeSettings::LOG_FOLDER] = L"D:\\";
    EXPECT_EQ(root.BuildArguments(), L"-t -f \"D:\\\\\" -l \"corvale5.log\"");
    const std::vector<std::wstring> rootArgs = ArgvOf(root.BuildArguments());
    const std::vector<std::wstring> expected = {L"corvale5.exe", L"-t", L"-f", L"D:\\", L"-l", L"corvale5.log"};
    EXPECT_EQ(rootArgs, expected);

    for (const std::wstring& folder : {std::wstring(L"C:\\"), blanks, ampersand, trailing}) {
        LogmodeSettings record;
        record.flags[LogmodeSettings::FOLDER] = 1;
        record.flags[LogmodeSettings::APPEND] = 1;
        record.texts[LogmodeSettings::LOG_FOLDER] = folder;
        const std::wstring text = record.BuildArguments();

        const LogmodeSettings back = Parsed(text);
        EXPECT_EQ(back.texts[LogmodeSettings::LOG_FOLDER], folder) << text;
        EXPECT_EQ(back.flags, OnlyFlags({LogmodeSettings::FOLDER, LogmodeSettings::NAME, LogmodeSettings::APPEND}))
            << text;

        const std::vector<std::wstring> args = ArgvOf(text);
        ASSERT_EQ(args.size(), 7u) << text;
        EXPECT_EQ(args[2], L"-a") << text;
        EXPECT_EQ(args[4], folder) << text;

        APP::StartupOptions options;
        APP::ResetStartupOptions(options, SYSTEM::ProgramFolder());
        std::wstring message;
        ASSERT_TRUE(APP::ParseCommandLine(args, options, message)) << text;
        EXPECT_EQ(options.logFolder, folder) << text;
        EXPECT_EQ(options.logFileName, L"corvale5.log") << text;
        EXPECT_TRUE(options.append) << text;
    }
}

TEST(LogmodeSettings, QuotingFollowsTheWindowsRules) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"", L"\"\""},
        {L"a b", L"\"a b\""},
        {L"C:\\a\\", L"\"C:\\a\\\\\""},
        {L"x\\\\", L"\"x\\\\\\\\\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
    };
    for (const auto& [value, quoted] : cases) {
        EXPECT_EQ(STRING::QuoteArgument(value), quoted);
        const auto split = STRING::SplitCommandArguments(L"-x " + quoted + L" -y");
        ASSERT_EQ(split.size(), 3u) << quoted;
        EXPECT_EQ(split[1].value, value);
        EXPECT_TRUE(split[1].quoted);
        const std::vector<std::wstring> args = ArgvOf(L"-x " + quoted);
        ASSERT_EQ(args.size(), 3u) << quoted;
        EXPECT_EQ(args[2], value);
    }
}
