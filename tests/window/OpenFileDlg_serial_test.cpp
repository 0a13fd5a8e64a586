// The file dialog for real: usable size (also where the show event never
// comes), the folder it opens in, the name it proposes, cancel.

#include <gtest/gtest.h>

#include "TestFrame.h"
#include "foundation/window/OpenFileDlg.h"
#include "foundation/window/WindowUtil.h"

namespace {

struct DialogScript {
    std::wstring typeName;  // typed into the name field before OK
    bool cancel = false;
    // What the test saw.
    bool seen = false;
    RECT rect{};
    std::wstring folder;
    std::wstring proposedName;
};
DialogScript* g_script = nullptr;
int g_ticks = 0;

BOOL CALLBACK FindFileDialog(HWND hwnd, LPARAM found) {
    if (IsWindowVisible(hwnd) && SYSTEM::GetClassNameString(hwnd) == L"#32770" &&
        SYSTEM::GetWindowTextString(hwnd) == L"結果一覧の読込") {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK DriveDialog(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindFileDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    RECT rc{};
    GetWindowRect(dialog, &rc);
    // Wait until it has its size back (at most about two seconds).
    if (rc.bottom - rc.top < 100 && ++g_ticks < 40) return;
    KillTimer(nullptr, id);
    g_script->seen = true;
    g_script->rect = rc;
    wchar_t buf[MAX_PATH] = {};
    SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(buf));
    g_script->folder = buf;
    buf[0] = L'\0';
    SendMessageW(dialog, CDM_GETSPEC, MAX_PATH, reinterpret_cast<LPARAM>(buf));
    g_script->proposedName = buf;
    if (g_script->cancel) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    SendMessageW(dialog, CDM_SETCONTROLTEXT, 0x47C, reinterpret_cast<LPARAM>(g_script->typeName.c_str()));
    SendMessageW(dialog, CDM_SETCONTROLTEXT, 0x480, reinterpret_cast<LPARAM>(g_script->typeName.c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

void Drive(DialogScript& script) {
    g_script = &script;
    g_ticks = 0;
    SetTimer(nullptr, 0, 50, DriveDialog);
}

}  // namespace

TEST(OpenFileDlg, OpensInAFolderRemembersTheChoiceAndCancelKeepsTheBuffer) {
    TestFrame frame(800, 600);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"corvale_filedlg";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring file = folder + L"\\結果一覧.txt";
    CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));

    HWND owner = frame.Frame();
    SYSTEM::OpenFileDlg dlg(owner, L"txt", L"", std::wstring(L"テキスト(*.txt)") + L'\0' + L"*.txt");

    // A folder as the path: the dialog opens there with no name.
    wchar_t path[1024] = {};
    folder.copy(path, folder.size());
    DialogScript choose;
    choose.typeName = L"結果一覧.txt";
    Drive(choose);
    ASSERT_TRUE(dlg.Show(path, 1024, 0, L"結果一覧の読込", OFN_FILEMUSTEXIST, L"", true));
    ASSERT_TRUE(choose.seen);
    EXPECT_EQ(_wcsicmp(choose.folder.c_str(), folder.c_str()), 0) << choose.folder;
    EXPECT_EQ(choose.proposedName, L"");
    EXPECT_EQ(_wcsicmp(path, file.c_str()), 0) << path;
    // The dialog was usable: it had its size, centred on the owner.
    EXPECT_GT(choose.rect.right - choose.rect.left, 200);
    EXPECT_GT(choose.rect.bottom - choose.rect.top, 150);
    RECT ownerRect{};
    GetWindowRect(owner, &ownerRect);
    EXPECT_LE(std::abs(CentreOf(choose.rect).x - CentreOf(ownerRect).x), 2);

    // Shown again without a path it proposes the last choice; cancel leaves
    // the caller's buffer alone.
    wchar_t empty[1024] = {};
    DialogScript cancel;
    cancel.cancel = true;
    Drive(cancel);
    EXPECT_FALSE(dlg.Show(empty, 1024, 0, L"結果一覧の読込", OFN_FILEMUSTEXIST, L"", true));
    ASSERT_TRUE(cancel.seen);
    EXPECT_EQ(cancel.proposedName, L"結果一覧.txt");
    EXPECT_STREQ(empty, L"");
    EXPECT_EQ(_wcsicmp(dlg.LastPath().c_str(), file.c_str()), 0);

    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
}
