// The scheduled tasks written through schtasks: the task XML (read back by
// the system's XML parser), the create results, the update that keeps the
// rest of a task, and one run of the prefix's real schtasks.exe. Alone,
// because they share the program folder's temporary task file.

#include <windows.h>
#include <msxml2.h>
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

// IXMLDOMDocument.
const IID kDocumentInterface = {0x2933BF81, 0x7B36, 0x11d2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// Whether the system's XML parser reads the file as well-formed, and the
// text of an element.
bool ParsesAsXml(const std::wstring& file, std::wstring& error, std::map<std::wstring, std::wstring>* texts = nullptr) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SYSTEM::ScopeExit uninit([] { CoUninitialize(); });
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(L"Msxml2.DOMDocument.3.0", &clsid))) {
        error = L"no MSXML";
        return false;
    }
    IXMLDOMDocument* document = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, kDocumentInterface,
                                reinterpret_cast<void**>(&document)))) {
        error = L"no document";
        return false;
    }
    SYSTEM::ScopeExit release([document] { document->Release(); });
    document->put_async(VARIANT_FALSE);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(file.c_str());
    VARIANT_BOOL ok = VARIANT_FALSE;
    document->load(source, &ok);
    VariantClear(&source);
    if (ok != VARIANT_TRUE) {
        IXMLDOMParseError* parseError = nullptr;
        if (SUCCEEDED(document->get_parseError(&parseError)) && parseError) {
            BSTR reason = nullptr;
            parseError->get_reason(&reason);
            error = reason ? reason : L"?";
            SysFreeString(reason);
            parseError->Release();
        }
        return false;
    }
    if (texts) {
        IXMLDOMNodeList* nodes = nullptr;
        BSTR all = SysAllocString(L"*");
        if (SUCCEEDED(document->getElementsByTagName(all, &nodes)) && nodes) {
            long count = 0;
            nodes->get_length(&count);
            for (long i = 0; i < count; ++i) {
                IXMLDOMNode* node = nullptr;
                if (FAILED(nodes->get_item(i, &node)) || !node) continue;
                BSTR name = nullptr, text = nullptr;
                node->get_nodeName(&name);
                node->get_text(&text);
                (*texts)[name ? name : L""] = text ? text : L"";
                SysFreeString(name);
                SysFreeString(text);
                node->Release();
            }
            nodes->Release();
        }
        SysFreeString(all);
    }
    return true;
}

}  // namespace

TEST(TaskManager, NewTaskWritesTwelveEscapedLinesAndRemovesItsFile) {
    // The document itself, with the characters that must be escaped.
    TempDir dir;
    const std::vector<std::wstring> lines =
        TaskManager::NewTaskXml(L"R&D\\o'neil", L"\"C:\\R&D <x>\\corvale5.exe\"", L"-t -f \"C:\\R&D\" -l \"a<b'c.log\"");
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
    EXPECT_EQ(lines[1], L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">");
    EXPECT_EQ(lines[3], L"<Author>R&amp;D\\o&apos;neil</Author>");
    EXPECT_EQ(lines[7], L"<Command>&quot;C:\\R&amp;D &lt;x&gt;\\corvale5.exe&quot;</Command>");
    EXPECT_EQ(lines[8], L"<Arguments>-t -f &quot;C:\\R&amp;D&quot; -l &quot;a&lt;b&apos;c.log&quot;</Arguments>");
    EXPECT_EQ(lines[11], L"</Task>");
    EXPECT_EQ(TaskManager::CommandText(L"C:\\Program Files\\Corvale5\\corvale5.exe"),
              L"\"C:\\Program Files\\Corvale5\\corvale5.exe\"");
    EXPECT_EQ(TaskManager::CommandText(L"C:\\Tools\\corvale5.exe"), L"C:\\Tools\\corvale5.exe");

    // Created through schtasks: the file given to it is read back as it was.
    FakeInstalled installed([](const std::wstring&) { return FakeSchtasks::Reply{}; });
    LogmodeSettings settings;
    settings.flags[LogmodeSettings::FOLDER] = 1;
    settings.texts[LogmodeSettings::LOG_FOLDER] = L"C:\\R&D";
    settings.texts[LogmodeSettings::LOG_FILE] = L"a<b'c.log";
    TaskManager manager;
    EXPECT_EQ(manager.CreateTask(settings, L"nightly, R&D"), 0);
    ASSERT_EQ(installed.fake->commands.size(), 1u);
    const std::wstring file = SYSTEM::ProgramFolder() + L"\\corvale5_tmp_task.xml";
    EXPECT_EQ(installed.fake->commands[0], L"\"" + TaskManager::SchtasksPath() + L"\" /create /xml \"" + file +
                                               L"\" /tn \"\\Corvale5\\nightly, R&D\"");
    EXPECT_FALSE(FileExists(file));

    const std::wstring text = Utf16Text(installed.fake->files[0]);
    std::wstring expected;
    const std::vector<std::wstring> written = TaskManager::NewTaskXml(
        TaskManager::AuthorName(), TaskManager::CommandText(), settings.BuildArguments());
    for (const auto& line : written) expected += line + L"\r\n";
    EXPECT_EQ(text, expected);

    // The system's parser reads it, and gets the values back.
    const std::wstring copy = dir.Write(L"task.xml", installed.fake->files[0]);
    std::wstring error;
    std::map<std::wstring, std::wstring> texts;
    ASSERT_TRUE(ParsesAsXml(copy, error, &texts)) << error;
    EXPECT_EQ(texts[L"Arguments"], settings.BuildArguments());
    EXPECT_EQ(texts[L"Command"], TaskManager::CommandText());
    const std::wstring odd = dir.Write(
        L"odd.xml", [&] {
            std::wstring all;
            for (const auto& line : lines) all += line + L"\r\n";
            std::string bytes = "\xFF\xFE";
            for (wchar_t c : all) {
                bytes += static_cast<char>(c & 0xFF);
                bytes += static_cast<char>((c >> 8) & 0xFF);
            }
            return bytes;
        }());
    texts.clear();
    ASSERT_TRUE(ParsesAsXml(odd, error, &texts)) << error;
    EXPECT_EQ(texts[L"Author"], L"R&D\\o'neil");
    EXPECT_EQ(texts[L"Command"], L"\"C:\\R&D <x>\\corvale5.exe\"");
    EXPECT_EQ(texts[L"Arguments"], L"-t -f \"C:\\R&D\" -l \"a<b'c.log\"");
}

TEST(TaskManager, CreateResultFollowsExitCodeTextAndQuery) {
    struct Case {
        const wchar_t* name;
        FakeSchtasks::Reply create;
        FakeSchtasks::Reply query;
        int result;
    };
    const std::wstring task = WindowsTaskXml(kQuotedCommand, L"");
    const Case cases[] = {
        {L"plain success", {L"成功: スケジュール タスク \"x\" は正しく作成されました。\r\n", 0, true}, {}, 0},
        {L"Japanese exists", {L"エラー: タスクを作成できません。ファイルが既に存在するため。\r\n", 1, true}, {}, 1},
        {L"English exists", {L"ERROR: Cannot create a file when that file already exists.\r\n", 1, true},
         {task, 0, true}, 1},
        {L"Wine exists", {L"", 1, true}, {L"", 0, true}, 2},
        {L"error text, code 0", {L"エラー: アクセスが拒否されました。\r\n", 0, true}, {L"", 1, true}, 2},
        {L"not started", {L"", 0, false}, {L"", 0, false}, 2},
    };
    for (const Case& c : cases) {
        FakeInstalled installed([&c](const std::wstring& arguments) {
            return arguments.find(L"/create") == 0 ? c.create : c.query;
        });
        TaskManager manager;
        EXPECT_EQ(manager.CreateTask(LogmodeSettings(), L"x"), c.result) << c.name;
    }
}

TEST(TaskManager, UpdateRewritesOnlyTheArgumentsLine) {
    LogmodeSettings settings;
    settings.flags[LogmodeSettings::APPEND] = 1;
    settings.texts[LogmodeSettings::LOG_FILE] = L"R&D.log";
    const std::wstring newLine = L"      <Arguments>-t -a -l &quot;R&amp;D.log&quot;</Arguments>";
    const std::pair<std::wstring, std::wstring> fixtures[] = {
        // An old line is replaced where it stands.
        {WindowsTaskXml(kQuotedCommand, L"      <Arguments>-t -l &quot;old.log&quot;</Arguments>"),
         WindowsTaskXml(kQuotedCommand, newLine)},
        // Without one, it comes right after the command.
        {WindowsTaskXml(kQuotedCommand, L""), WindowsTaskXml(kQuotedCommand, newLine)},
    };
    for (const auto& [recorded, expected] : fixtures) {
        FakeInstalled installed([&recorded](const std::wstring& arguments) {
            if (arguments.find(L"/query /xml") == 0) return FakeSchtasks::Reply{recorded, 0, true};
            return FakeSchtasks::Reply{L"成功: スケジュール タスク \"daily\" は正しく作成されました。\r\n", 0, true};
        });
        TaskManager manager;
        ASSERT_TRUE(manager.UpdateTask(settings, L"daily"));
        ASSERT_EQ(installed.fake->arguments_.size(), 2u);
        EXPECT_EQ(installed.fake->arguments_[0], L"/query /xml /tn \"\\Corvale5\\daily\"");
        EXPECT_EQ(installed.fake->arguments_[1], L"/create /xml \"" + TaskManager::TemporaryTaskFile() +
                                                     L"\" /tn \"\\Corvale5\\daily\" /f");
        EXPECT_EQ(Utf16Text(installed.fake->files[1]), expected);
        EXPECT_FALSE(FileExists(TaskManager::TemporaryTaskFile()));
    }

    // A failing create is a failed update.
    FakeInstalled failing([](const std::wstring& arguments) {
        if (arguments.find(L"/query /xml") == 0) return FakeSchtasks::Reply{WindowsTaskXml(kQuotedCommand, L""), 0};
        return FakeSchtasks::Reply{L"ERROR: Access is denied.\r\n", 1, true};
    });
    TaskManager manager;
    EXPECT_FALSE(manager.UpdateTask(settings, L"daily"));
}

// The prefix's own schtasks.exe with this program's file: under Wine the
// query is empty, so the second create of the same name is a failure (2).
TEST(TaskManager, RealSchtasksCreatesAndDeletesTheTask) {
    ASSERT_FALSE(TaskManager::SchtasksPath().empty());
    const std::wstring name = L"corvale test " + std::to_wstring(GetCurrentProcessId());
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring stored = std::wstring(system) + L"\\tasks\\Corvale5\\" + name;
    TaskManager manager;
    SYSTEM::ScopeExit cleanup([&] {
        manager.RunCommand(L"/delete /tn \"" + TaskManager::TaskPath(name) + L"\" /f");
    });
    LogmodeSettings settings;
    settings.flags[LogmodeSettings::APPEND] = 1;
    EXPECT_EQ(manager.CreateTask(settings, name), 0);
    EXPECT_TRUE(FileExists(stored)) << stored;
    EXPECT_FALSE(FileExists(TaskManager::TemporaryTaskFile()));
    const int again = manager.CreateTask(settings, name);
    EXPECT_NE(again, 0);
    EXPECT_EQ(again, 2);
    const TaskCommandResult removed = manager.RunCommand(L"/delete /tn \"" + TaskManager::TaskPath(name) + L"\" /f");
    EXPECT_TRUE(removed.finished);
    EXPECT_EQ(removed.exitCode, 0u) << removed.output;
    EXPECT_FALSE(FileExists(stored));
}
