// The unattended run ("/t"): one search with the saved settings, its result
// list written to the log file, then the program ends. Nothing waits for a
// user: every message becomes a trace line, and a run that could not search
// or could not write its log ends with a failure code.

#include <windows.h>

#include <cstdio>

#include "app/ExitCodes.h"
#include "app/MainDlg.h"
#include "app/StartupOptions.h"
#include "foundation/Trace.h"
#include "foundation/window/MessageGuard.h"
#include "foundation/window/Window.h"
#include "net/AddrRange.h"
#include "results/ResultLogFile.h"
#include "results/SearchResultDlg.h"
#include "settings/IniSections.h"
#include "settings/SectionBase.h"
#include "settings/SelConf.h"
#include "settings/ValueTree.h"

namespace {

const wchar_t* const kName = L"MainDlg::OnCreate";

// Every line of the settings file that its section refuses (values of the
// account section are left out: they hold the password).
void TraceInvalidSettings(const std::shared_ptr<ObjectVar>& tree) {
    ForEachIniValue(tree, [](const std::wstring& section, const std::wstring& key, const std::wstring& text) {
        const SectionBase* known = FindIniSection(section);
        if (known && known->IsKey(key) && known->IsValid(key, text)) return;
        std::wstring line = L"無効な設定 [" + section + L"] " + key;
        if (section != L"Account") line += L"=" + text;
        CV_TRACE(kName, line);
    });
}

// Why the configuration cannot be searched as it stands; "" when it can.
std::wstring SearchSettingsProblem(const SelConf& conf) {
    if (conf.FindType()->Value() != FINDTYPE_PING) return L"";
    const ::IpType type = conf.IPTYPE()->Value() == IPTYPE_IPV6 ? IPTYPE_IPV6 : IPTYPE_IPV4;
    const SelIPScopeParameterList* ranges = conf.SearchRange(type);
    if (!ranges || ranges->Value().empty()) return L"";  // the local network is searched
    const USHORT family = type == IPTYPE_IPV6 ? AF_INET6 : AF_INET;
    for (const auto& record : ranges->Value()) {
        std::vector<SOCKADDR_INET> ends;
        if (IP::ParseAddrRange(family, record.text, ends) != IP::RANGE_OK)
            return L"検索範囲に誤りがあります。 " + record.text;
    }
    if (!ranges->IsValid()) return L"検索範囲に検索するアドレスがないか、範囲が多すぎます。";
    return L"";
}

}  // namespace

int MainDlg::_run_unattended() {
    const std::wstring settingsPath = APP::Options().settingsPath;
    std::FILE* probe = nullptr;
    if (_wfopen_s(&probe, settingsPath.c_str(), L"r") != 0 || !probe) {
        CV_TRACE(kName, L"設定値の取得に失敗しました。");
        MessageBox(L"設定の読み込みに失敗しました。", L"Corvale5", MB_ICONERROR);
        return APP::EXIT_SEARCH_SETTINGS_INVALID;
    }
    std::fclose(probe);

    const std::shared_ptr<ObjectVar> tree = LoadIniAsObjectVar(settingsPath);
    if (_settingsInvalid) {
        TraceInvalidSettings(tree);
        CV_TRACE(kName, L"無効な設定があるため、検索を行いません。");
        return APP::EXIT_SEARCH_SETTINGS_INVALID;
    }
    SelConf conf(tree);
    const std::wstring problem = SearchSettingsProblem(conf);
    if (!problem.empty()) {
        CV_TRACE(kName, problem);
        CV_TRACE(kName, L"無効な設定があるため、検索を行いません。");
        return APP::EXIT_SEARCH_SETTINGS_INVALID;
    }

    const APP::StartupOptions& options = APP::Options();
    RESULTLIST::LogFileOptions logOptions;
    logOptions.programFolder = options.programFolder;
    logOptions.folder = options.logFolder;
    logOptions.fileName = options.logFileName;
    logOptions.zoneMinutes = options.zoneMinutes;
    const std::wstring logPath = RESULTLIST::GetLogModeFilePath(logOptions);
    CV_TRACE(kName, L"ログファイル " + logPath);

    if (conf.AddResult()->Value()) {
        // The previous run's last block: the search adds to its rows.
        SearchResultDlg* previous = NewResultWindow(conf.LineMax()->Value());
        if (!previous) {
            CV_TRACE(kName, L"検索結果画面を作成できません。");
            return APP::EXIT_SEARCH_FAILED;
        }
        RESULTLIST::LoadLogModeResult(previous->List(), {"\t"}, false, true, logPath, "");
    }

    // A search that could not run, was cancelled or could not store all of
    // its rows (the reason is traced by the search command) leaves the log
    // file as it was: an incomplete list must not pass for the run's result,
    // nor be the block that the next run with AddResult builds on.
    bool finished = false;
    try {
        finished = FindNet(conf);
    } catch (...) {
        // A search that cannot start its threads throws; nobody is there
        // to see a box.
        std::wstring own;
        CV_TRACE(kName, L"検索を開始できません。 " + WINDOW::DescribeException(own));
    }
    if (!finished) {
        CV_TRACE(kName, L"検索を完了できなかったため、ログファイルは書き込みません。");
        return APP::EXIT_SEARCH_FAILED;
    }

    auto* window = dynamic_cast<SearchResultDlg*>(_results.Last());
    if (!window) {
        CV_TRACE(kName, L"検索結果画面がありません。");
        return APP::EXIT_SEARCH_FAILED;
    }
    SendMessageW(WINDOW::GetMdiClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window->MdiChildHandle()), 0);
    std::wstring error;
    if (!RESULTLIST::SaveLogModeResult(window->List(), options.append, logPath, "\t", "", &error)) {
        CV_TRACE(kName, L"ログファイルを書き込めません。 " + error + L" " + logPath);
        return APP::EXIT_LOG_FAILED;
    }
    CV_TRACE(kName, L"ログファイルを書き込みました。 " + std::to_wstring(window->List()->CountRows()) + L"件");
    return APP::EXIT_OK;
}
