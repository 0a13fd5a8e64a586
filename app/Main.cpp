// The program's entry point: settings file, OS check, single instance,
// command line, result database, then the main window and its message loop.

#include <windows.h>

#include <memory>
#include <string>

#include "app/ExitCodes.h"
#include "app/MainDlg.h"
#include "app/ResultDatabase.h"
#include "app/SettingsCheck.h"
#include "app/StartupOptions.h"
#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"
#include "foundation/Trace.h"
#include "foundation/UniqueHandle.h"
#include "foundation/window/WindowBase.h"
#include "results/SearchResultList.h"
#include "net/LocalWorkstation.h"
#include "settings/IniFile.h"
#include "settings/ProfileIo.h"

namespace {

std::shared_ptr<MainDlg> g_mainDlg;

// Applies what the options say about the trace, the unattended run and
// the settings file.
void ApplyOptions(const APP::StartupOptions& options) {
    SYSTEM::SetUnattended(options.unattended);
    SYSTEM::SetTracePath(options.tracePath);
    SYSTEM::SetTraceEnabled(options.debug);
    APP::SetSettingsPath(options.settingsPath);
}

bool OperatingSystemSupported(const std::wstring& settingsPath) {
    if (PROFILE::ReadNumber(settingsPath, SETTINGKEY::OsCheckNone) != 0) {
        CV_TRACE(L"wWinMain", L"OsCheckNone: OSの確認を省略しました。");
        return true;
    }
    const IP::LocalWorkstationVersion version = IP::GetLocalWorkstationVersion();
    if (!version.ok) {
        CV_TRACE(L"wWinMain", L"OSのバージョンを取得できません。エラー " + std::to_wstring(version.error));
        return false;
    }
    CV_TRACE(L"wWinMain", L"OSのバージョン " + std::to_wstring(version.major) + L"." + std::to_wstring(version.minor));
    return IP::IsSupportedWindowsVersion(version);
}

void MakePerMonitorDpiAware() {
    // shcore's SetProcessDpiAwareness, looked up so that the program starts
    // also where it is missing.
    using SetAwareness = HRESULT(WINAPI*)(int);
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        if (auto fn = reinterpret_cast<SetAwareness>(
                reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness"))))
            fn(2);  // PROCESS_PER_MONITOR_DPI_AWARE
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    APP::StartupOptions& options = APP::Options();
    const std::wstring folder = SYSTEM::ProgramFolder();
    const std::vector<std::wstring> args = APP::CommandLineArguments();

    // "/t", "/d" and "/i" are looked at before anything can fail, so that an
    // unattended run never waits at a box and no other settings file is
    // created or read.
    APP::ResetStartupOptions(options, folder);
    APP::PreScanCommandLine(args, options);
    ApplyOptions(options);

    auto startupBox = std::make_unique<WindowBase>();
    SYSTEM::ScopeExit dropBox([&startupBox] { startupBox.reset(); });

    if (!IniFile::CreateIfMissing(options.settingsPath)) {
        startupBox->MessageBox(L"設定ファイルの作成に失敗しました。", L"Corvale5", MB_ICONERROR);
        return APP::EXIT_SETTINGS_CREATE_FAILED;
    }

    std::wstring message;
    SYSTEM::ScopeExit showMessage([&message, &startupBox] {
        if (!message.empty() && startupBox) startupBox->MessageBox(message, L"Corvale5", MB_ICONERROR);
    });

    if (!OperatingSystemSupported(options.settingsPath)) {
        message = L"サポート対象外のOSのため、起動できません。";
        return APP::EXIT_UNSUPPORTED_OS;
    }

    SYSTEM::UniqueHandle mutex(CreateMutexW(nullptr, TRUE, L"Corvale5"));
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        message = L"Corvale5が既に起動しています。";
        return APP::EXIT_ALREADY_RUNNING;
    }
    SYSTEM::ScopeExit releaseMutex([&mutex] {
        if (mutex) ReleaseMutex(mutex.get());
        mutex.reset();
    });

    APP::ResetStartupOptions(options, folder);
    if (!APP::ParseCommandLine(args, options, message)) return APP::EXIT_BAD_COMMAND_LINE;
    ApplyOptions(options);

    if (!APP::OpenResultDatabase(options, message)) return APP::EXIT_DATABASE_FAILED;

    message.clear();
    dropBox.Execute();

    MakePerMonitorDpiAware();

    g_mainDlg = std::make_shared<MainDlg>(instance);
    const int code = g_mainDlg->Create();
    // The result windows' lists go with the main window; the private result
    // database they live in goes with the process.
    RESULTLIST::SearchResultList::ProgramEnding();
    g_mainDlg.reset();
    return code;
}
