// The program settings window "その他の設定" shown for real in a harness
// frame: what it saves, what it refuses and the toolbar that follows it.

#include <gtest/gtest.h>

#include "PagesTestSupport.h"

#include "foundation/window/EnterKey.h"
#include "foundation/window/Toolbar.h"
#include "foundation/window/WindowUtil.h"
#include "resources/settings_ids.h"
#include "settings/IniFile.h"
#include "settings/PasswordCipher.h"
#include "settings/pages/SetDlg.h"

using namespace PAGES;

namespace {

bool g_enterDown = false;
bool FakeEnter() { return g_enterDown; }

std::wstring ThisProgram() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

class ProgramSettingsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        SYSTEM::SetEnterKeyProbe(&FakeEnter);
        g_enterDown = false;
        toolbar = WINDOW::Toolbar::Create(frame.Frame(), GetModuleHandleW(nullptr));
        dlg = std::make_unique<SetDlg>([this] {
            ++resized;
            IniFile ini;
            ini.section = L"Corvale";
            if (toolbar) toolbar->SetIconSize(ini.ReadInt(L"IconSize", 0));
        });
    }
    void TearDown() override {
        if (IsWindow(dlg->GetMdiChildHandle())) SendMessageW(frame.Client(), WM_MDIDESTROY,
                                                             reinterpret_cast<WPARAM>(dlg->GetMdiChildHandle()), 0);
        PumpMessages();
        dlg.reset();
        SetDlg::SetEncryptFunction(nullptr);
        SYSTEM::SetEnterKeyProbe(nullptr);
    }
    HWND Open() {
        HWND child = dlg->Open(frame.Client(), &frame);
        EXPECT_NE(child, nullptr);
        PumpMessages();
        return dlg->GetDialogHandle();
    }

    TempSettings settings{"[Corvale]\r\nIconSize=5\r\n[Account]\r\nAccountType=0\r\n"};
    TestFrame frame;
    std::unique_ptr<WINDOW::Toolbar> toolbar;
    std::unique_ptr<SetDlg> dlg;
    int resized = 0;
};

}  // namespace

TEST_F(ProgramSettingsWindow, SavesProgramsAccountAndIconSizeAndResizesTheToolbar) {
    HWND d = Open();
    // An icon size outside the table shows the small icons.
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_SET_ICON_SMALL), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_SET_CURRENT), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_SET_USER)));
    RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SaveScreenshot(L"pages_program_settings.png");

    const std::wstring program = ThisProgram();
    SetText(d, IDC_SET_EDITOR, program);
    SetText(d, IDC_SET_BROWSER, program);
    Click(d, IDC_SET_SPECIFIED);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_SET_USER)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_SET_CUR_USER)));
    SetText(d, IDC_SET_USER, L"admin01");
    SetText(d, IDC_SET_PASS, L"p@ss word");
    Click(d, IDC_SET_ICON_MEDIUM);
    const int before = toolbar ? toolbar->GetIconSize() : 0;

    BoxWatcher boxes;
    Click(d, IDC_SET_OK);
    PumpMessages(100);
    // The repair of the settings file (IconSize=5) is reported after the save.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, L"無効な設定をコメントアウトしました。");
    EXPECT_EQ(boxes.boxes[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(settings.Read(L"Corvale", L"Editor"), program);
    EXPECT_EQ(settings.Read(L"Corvale", L"Browser"), program);
    EXPECT_EQ(settings.Read(L"Corvale", L"IconSize"), L"1");
    EXPECT_EQ(settings.Read(L"Account", L"AccountType"), L"1");
    EXPECT_EQ(settings.Read(L"Account", L"UserName"), L"admin01");
    std::wstring stored = settings.Read(L"Account", L"PassWord");
    EXPECT_EQ(stored.rfind(L"※：", 0), 0u);
    EXPECT_TRUE(SYSTEM::IsHexText(stored));
    ASSERT_TRUE(SYSTEM::DecryptPassword(stored));
    EXPECT_EQ(stored, L"p@ss word");
    EXPECT_EQ(SYSTEM::GetEditorPath(), program);
    EXPECT_EQ(SYSTEM::GetBrowserPath(), program);
    // Saved and closed, and the toolbar took the middle icons.
    EXPECT_EQ(resized, 1);
    EXPECT_FALSE(IsWindow(dlg->GetMdiChildHandle()));
    if (toolbar) {
        EXPECT_EQ(toolbar->GetIconSizeKey(), 1);
        EXPECT_GT(toolbar->GetIconSize(), before);
    }

    // Opened again, it shows what was saved.
    d = Open();
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_SET_SPECIFIED), BST_CHECKED);
    EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(d, IDC_SET_PASS)), L"p@ss word");
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_SET_ICON_MEDIUM), BST_CHECKED);
}

TEST_F(ProgramSettingsWindow, AHandWrittenPlainPasswordIsShownAndStoredEncipheredAtTheSave) {
    settings.dir.Write(L"corvale5.ini",
                       "[Corvale]\r\n[Account]\r\nAccountType=1\r\nUserName=admin01\r\nPassWord=plain pass\r\n");
    HWND d = Open();
    EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(d, IDC_SET_PASS)), L"plain pass");
    SetText(d, IDC_SET_EDITOR, ThisProgram());
    SetText(d, IDC_SET_BROWSER, ThisProgram());
    BoxWatcher boxes;
    Click(d, IDC_SET_OK);
    PumpMessages(100);
    // The settings check keeps the password: nothing to report.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.LastText();
    std::wstring stored = settings.Read(L"Account", L"PassWord");
    EXPECT_TRUE(SYSTEM::IsHexText(stored)) << stored;
    ASSERT_TRUE(SYSTEM::DecryptPassword(stored));
    EXPECT_EQ(stored, L"plain pass");
}

TEST_F(ProgramSettingsWindow, RefusedInputWritesNothingAndKeepsTheWindow) {
    HWND d = Open();
    const std::string original = TESTS::ReadBytes(settings.Path());
    const std::wstring folder = settings.dir.Path();
    struct Case {
        int control;
        std::wstring text;
        bool specified;
        std::wstring message;
    };
    const std::wstring userMessage =
        L"ユーザ名の入力内容に誤りがあります。\n使用できない文字や、文字数(1～20文字)を確認してください。";
    const Case cases[] = {
        {IDC_SET_EDITOR, folder, false, L"外部エディタ に指定したファイルが存在しません。"},
        {IDC_SET_BROWSER, folder + L"\\missing.exe", false, L"ブラウザ に指定したファイルが存在しません。"},
        {IDC_SET_USER, L"abcdefghijklmnopqrstu", true, userMessage},
        {IDC_SET_USER, L"...", true, userMessage},
        {IDC_SET_USER, L"a/b", true, userMessage},
        {IDC_SET_PASS, std::wstring(128, L'x'), true, L"パスワードには127文字以下の文字列を入力してください。"},
    };
    BoxWatcher boxes;
    for (const Case& c : cases) {
        SetText(d, IDC_SET_EDITOR, L"");
        SetText(d, IDC_SET_BROWSER, L"");
        SetText(d, IDC_SET_USER, L"user01");
        SetText(d, IDC_SET_PASS, L"");
        Click(d, c.specified ? IDC_SET_SPECIFIED : IDC_SET_CURRENT);
        SetText(d, c.control, c.text);
        boxes.boxes.clear();
        Click(d, IDC_SET_OK);
        PumpMessages(100);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, c.message);
        EXPECT_EQ(boxes.boxes[0].caption, L"その他の設定");
        EXPECT_EQ(GetFocus(), GetDlgItem(d, c.control));
    }
    // With the current account chosen, the account edits are not checked.
    SetText(d, IDC_SET_USER, L"a/b");
    Click(d, IDC_SET_CURRENT);
    // A password that cannot be enciphered: the save stops with a message
    // before anything reaches the settings file.
    SetDlg::SetEncryptFunction([](std::wstring&) { return false; });
    boxes.boxes.clear();
    Click(d, IDC_SET_ICON_LARGE);
    Click(d, IDC_SET_OK);
    PumpMessages(100);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, L"設定の保存に失敗しました。");
    EXPECT_EQ(TESTS::ReadBytes(settings.Path()), original);
    EXPECT_TRUE(IsWindow(dlg->GetMdiChildHandle()));
    EXPECT_EQ(resized, 0);

    // Enter on "設　定" asks first (after the checks); "いいえ" keeps all.
    SetDlg::SetEncryptFunction(nullptr);
    g_enterDown = true;
    boxes.boxes.clear();
    boxes.Queue(IDNO);
    Click(d, IDC_SET_OK);
    PumpMessages(100);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, L"設定を保存してその他の設定を終了します。\nよろしいですか？");
    EXPECT_EQ(TESTS::ReadBytes(settings.Path()), original);
}
