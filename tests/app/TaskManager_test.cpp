// The scheduled tasks over a stand-in for schtasks: reading one task, the
// listing of the program's tasks, and the CSV and XML texts.

#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>

#include "FakeSchtasks.h"
#include "TestSupport.h"
#include "app/LogmodeSettings.h"
#include "app/TaskManager.h"
#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"

using namespace TESTS;

namespace {

std::wstring ListingLine(const std::wstring& path, size_t fields = 28) {
    std::wstring line = L"\"HOST\",\"" + path + L"\"";
    for (size_t i = 2; i < fields; ++i) line += L",\"v" + std::to_wstring(i) + L"\"";
    return line;
}

}  // namespace

TEST(TaskManager, QueryReadsTheProgramsActionOnly) {
    struct Case {
        std::wstring xml;
        bool found;
        const wchar_t* folder;
        const wchar_t* arguments;
    };
    const Case cases[] = {
        {WindowsTaskXml(kQuotedCommand, L"      <Arguments>-t -f &quot;C:\\R&amp;D\\\\&quot;</Arguments>"), true,
         L"C:\\Program Files\\R&D", L"-t -f \"C:\\R&D\\\\\""},
        {WindowsTaskXml(L"&quot;C:\\Log Tools\\corvale5.exe&quot;", L""), true, L"C:\\Log Tools", L""},
        {WindowsTaskXml(L"corvale5.exe", L"<Arguments>-t</Arguments>"), true, L"", L"-t"},
        {WindowsTaskXml(L"C:\\Windows\\notepad.exe", L"<Arguments>-t</Arguments>"), false, L"", L""},
        {L"", false, L"", L""},
        {L"ERROR: The system cannot find the file specified.\r\n", false, L"", L""},
    };
    for (const Case& c : cases) {
        FakeInstalled installed([&c](const std::wstring&) { return FakeSchtasks::Reply{c.xml, 0, true}; });
        TaskManager manager;
        EXPECT_EQ(manager.QueryTask(true, L"\\Corvale5\\daily"), c.found) << c.xml;
        EXPECT_EQ(manager.CommandFolder(), c.folder) << c.xml;
        EXPECT_EQ(manager.GetArguments(), c.arguments) << c.xml;
    }

    // Paths outside the folder are never asked for.
    FakeInstalled installed([](const std::wstring&) { return FakeSchtasks::Reply{}; });
    TaskManager manager;
    for (const wchar_t* path : {L"\\Other\\daily", L"\\Corvale5\\sub\\daily", L"\\Corvale5\\", L"Corvale5\\daily",
                                L"\\corvale5\\daily"})
        EXPECT_FALSE(manager.QueryTask(true, path)) << path;
    EXPECT_TRUE(installed.fake->commands.empty());
    // A failing exit code is a failed query.
    FakeInstalled failing([](const std::wstring&) {
        return FakeSchtasks::Reply{WindowsTaskXml(kQuotedCommand, L""), 1, true};
    });
    EXPECT_FALSE(manager.QueryTask(false, L"\\Corvale5\\daily"));
}

TEST(TaskManager, ListingKeepsTheProgramsTasksDirectlyInItsFolder) {
    const std::wstring program = WindowsTaskXml(kQuotedCommand, L"      <Arguments>-t</Arguments>");
    const std::wstring listing = ListingLine(L"\\Corvale5\\daily") + L"\r\n" +
                                 ListingLine(L"\\Corvale5\\daily") + L"\r\n" +  // a second trigger
                                 ListingLine(L"\\Corvale5\\a,\"\"b\"\"") + L"\r\n" +
                                 ListingLine(L"\\Corvale5\\sub\\deep") + L"\r\n" + ListingLine(L"\\Other\\t") +
                                 L"\r\n" + ListingLine(L"\\Corvale5\\notepad") + L"\r\n" +
                                 ListingLine(L"\\Corvale5\\short", 8) + L"\r\n\r\n";
    FakeInstalled installed([&](const std::wstring& arguments) {
        if (arguments == L"/query /fo csv /v /nh") return FakeSchtasks::Reply{listing, 0, true};
        if (arguments.find(L"notepad") != std::wstring::npos)
            return FakeSchtasks::Reply{WindowsTaskXml(L"notepad.exe", L""), 0, true};
        return FakeSchtasks::Reply{program, 0, true};
    });
    TaskManager manager;
    std::vector<std::wstring> found = manager.FindTasks();
    std::sort(found.begin(), found.end());
    const std::vector<std::wstring> expected = {L"a,\"b\"", L"daily"};
    EXPECT_EQ(found, expected);
    std::vector<std::wstring> asked = installed.fake->arguments_;
    std::sort(asked.begin(), asked.end());
    const std::vector<std::wstring> queries = {
        L"/query /fo csv /v /nh", L"/query /xml /tn \"\\Corvale5\\a,\\\"b\\\"\"",
        L"/query /xml /tn \"\\Corvale5\\daily\"", L"/query /xml /tn \"\\Corvale5\\notepad\""};
    EXPECT_EQ(asked, queries);

    // A second search starts afresh.
    found = manager.FindTasks();
    EXPECT_EQ(found.size(), 2u);

    // A failing listing lists nothing and asks nothing more.
    FakeInstalled failing([&](const std::wstring&) { return FakeSchtasks::Reply{listing, 1, true}; });
    EXPECT_TRUE(manager.FindTasks().empty());
    EXPECT_EQ(failing.fake->commands.size(), 1u);
}

TEST(TaskManager, SplitsCsvWithItsQuotes) {
    const std::pair<std::wstring, std::vector<std::wstring>> cases[] = {
        {L"\"a\",\"b,c\",d", {L"a", L"b,c", L"d"}},
        {L"\"x\"\"y\",,\"\"\r", {L"x\"y", L"", L""}},
        {L"", {L""}},
    };
    for (const auto& [line, fields] : cases) EXPECT_EQ(TaskManager::SplitCsvLine(line), fields) << line;
    EXPECT_EQ(TaskManager::XmlUnescape(L"&lt;a&gt; &amp;amp; &quot;&apos;&#65;&#x42;&bogus;"),
              L"<a> &amp; \"'AB&bogus;");
    EXPECT_EQ(TaskManager::XmlEscape(L"<a href='x'>&\"</a>"), L"&lt;a href=&apos;x&apos;&gt;&amp;&quot;&lt;/a&gt;");
}
