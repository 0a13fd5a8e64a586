// Shell helpers: association cache, folder tests and program shortcuts.

#include <gtest/gtest.h>

#include <shlobj.h>

#include "foundation/ProgramState.h"
#include "foundation/ShellUtil.h"

using namespace SYSTEM;

namespace {

std::wstring TempFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

struct LinkValues {
    std::wstring path, arguments, folder;
};

LinkValues ReadLink(const std::wstring& file) {
    LinkValues values;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* persist = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
            if (SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
                wchar_t buf[1024] = {};
                link->GetPath(buf, MAX_PATH, nullptr, SLGP_RAWPATH);
                values.path = buf;
                link->GetArguments(buf, 1024);
                values.arguments = buf;
                link->GetWorkingDirectory(buf, MAX_PATH);
                values.folder = buf;
            }
            persist->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return values;
}

}  // namespace

TEST(AssocProgram, HttpAndTxtAreAskedOnceOtherKeysEveryTime) {
    int asked = 0;
    AssocProgramCache cache([&asked](const std::wstring& key) -> std::wstring {
        ++asked;
        return key == L".none" ? L"" : L"C:\\Programs\\" + key + L".exe";
    });
    EXPECT_EQ(cache.Get(L"http"), L"C:\\Programs\\http.exe");
    EXPECT_EQ(cache.Get(L"http"), L"C:\\Programs\\http.exe");
    EXPECT_EQ(cache.Get(L".txt"), L"C:\\Programs\\.txt.exe");
    EXPECT_EQ(cache.Get(L".txt"), L"C:\\Programs\\.txt.exe");
    EXPECT_EQ(asked, 2);
    cache.Get(L".csv");
    cache.Get(L".csv");
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(cache.Get(L".none"), L"");

    // The system's own association for text files (Wine's notepad).
    wchar_t small[8] = {L'x'};
    GetAssocProgram(small, 8, L".txt");
    EXPECT_LT(wcslen(small), 8u);
}

TEST(ShellHelpers, FoldersAndFileDeletion) {
    const std::wstring folder = TempFolder(L"corvale_shell_test");
    EXPECT_TRUE(IsDirectory(folder));
    const std::wstring file = folder + L"\\削除.txt";
    EXPECT_FALSE(IsDirectory(file));
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    EXPECT_FALSE(IsDirectory(file));
    DeleteFileIfExists(file);
    EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileIfExists(file);  // not there: nothing happens
    RemoveDirectoryW(folder.c_str());
}

TEST(Shortcut, ValuesAreStoredAsGivenEvenWithQuotesAndScriptSyntax) {
    const std::wstring folder = TempFolder(L"corvale_link_test");
    const std::wstring target = ProgramFile(L"corvale5.exe");
    struct Case {
        std::wstring name;
        std::wstring expectedFile;
        std::wstring arguments;
    } cases[] = {
        {folder + L"\\Corvale5 ログ", folder + L"\\Corvale5 ログ.lnk", L"/t /d"},
        // Quotes and what would close a script string stay plain text.
        {folder + L"\\inject.lnk", folder + L"\\inject.lnk",
         L"/t \"C:\\a b\\\" & CreateObject(\"WScript.Shell\").Run(\"calc\") & \""},
        // A name that holds ".lnk" anywhere is kept.
        {folder + L"\\a.lnk.backup", folder + L"\\a.lnk.backup", L""},
    };
    for (const auto& c : cases) {
        ShortcutRequest request;
        ASSERT_TRUE(request.CreateShortcut(c.name, target, c.arguments)) << c.name.size();
        EXPECT_EQ(request.shortcutPath, c.expectedFile);
        const LinkValues link = ReadLink(c.expectedFile);
        EXPECT_EQ(_wcsicmp(link.path.c_str(), target.c_str()), 0);
        EXPECT_EQ(link.arguments, c.arguments);
        EXPECT_EQ(_wcsicmp(link.folder.c_str(), ProgramFolder().c_str()), 0);
        request.DeleteFileIfExists();
        DeleteFileIfExists(c.expectedFile);
    }
    // What a link cannot hold is refused, not cut.
    EXPECT_FALSE(CreateShortcut(folder + L"\\long", target, std::wstring(2000, L'a')));
    EXPECT_FALSE(CreateShortcut(folder + L"\\empty", L"", L""));
    RemoveDirectoryW(folder.c_str());
}
