#include "MainWindowRun.h"

#include "app/MainDlg.h"
#include "app/SettingsCheck.h"
#include "app/StartupOptions.h"
#include "foundation/ProgramState.h"

namespace TESTS {

namespace {

std::function<void(HWND)> g_check;

void CALLBACK CheckTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    MainDlg* main = MainDlg::Instance();
    if (main && main->Frame() && g_check) g_check(main->Frame());
    if (main && main->Frame()) PostMessageW(main->Frame(), WM_CLOSE, 0, 0);
}

}  // namespace

int RunMainWindow(const std::wstring& settings, std::function<void(HWND)> check) {
    APP::ResetStartupOptions(APP::Options(), SYSTEM::ProgramFolder());
    APP::SetSettingsPath(settings);
    g_check = std::move(check);
    MainDlg main(GetModuleHandleW(nullptr));
    SetTimer(nullptr, 0, 400, CheckTimer);
    const int code = main.Create();
    g_check = nullptr;
    APP::SetSettingsPath(SYSTEM::ProgramFile(L"corvale5.ini"));
    return code;
}

int RunUnattended(const std::wstring& settings, const std::wstring& logFolder, const std::wstring& logFileName) {
    APP::ResetStartupOptions(APP::Options(), SYSTEM::ProgramFolder());
    APP::SetSettingsPath(settings);
    APP::Options().unattended = true;
    APP::Options().logFolder = logFolder;
    APP::Options().logFileName = logFileName;
    SYSTEM::SetUnattended(true);
    int code;
    {
        // The run happens inside the window's creation and ends with its
        // quit message.
        MainDlg main(GetModuleHandleW(nullptr));
        code = main.Create();
        // The program would end here; the test process goes on, so the frame
        // is closed as a user closes it, and what the run left posted for it
        // is handled while it is still there.
        if (main.Frame() && IsWindow(main.Frame())) {
            PostMessageW(main.Frame(), WM_CLOSE, 0, 0);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    SYSTEM::SetUnattended(false);
    APP::ResetStartupOptions(APP::Options(), SYSTEM::ProgramFolder());
    APP::SetSettingsPath(SYSTEM::ProgramFile(L"corvale5.ini"));
    return code;
}

}  // namespace TESTS
