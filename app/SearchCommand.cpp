// The main window's search command: the result window a search goes into,
// the search of the configured mode, and the settings a finished search
// leaves in the settings file.

#include <windows.h>

#include <array>
#include <mutex>

#include "app/MainDlg.h"
#include "app/StartupOptions.h"
#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"
#include "foundation/Trace.h"
#include "results/ResultColumns.h"
#include "results/SearchResultDlg.h"
#include "search/Search.h"
#include "search/SearchProgressDialog.h"
#include "settings/IniFile.h"
#include "settings/SelConf.h"
#include "settings/ValueTree.h"
#include "settings/pages/DisplaySettingsStore.h"

namespace {

const wchar_t* const kName = L"MainDlg::FindNet";
const wchar_t* const kStoreFailed = L"検索結果の一部をデータベースに書き込めませんでした。一覧に載っていない結果があります。";

// Display position of each of the 16 columns in the first display order of
// the configuration (the default order when it has none); -1 hides it.
std::array<int, RESULTLIST::kHostColumns> DisplayPositions(const SelConf& conf) {
    std::array<int, RESULTLIST::kHostColumns> positions;
    positions.fill(-1);
    std::list<DispItemID> order;
    const SelOrderParameterList* orders = conf.ListViewOrder();
    if (orders && !orders->Value().empty()) order = orders->Value().front().second;
    if (order.empty()) order = GetDispItemIDList();
    int index = 0;
    for (DispItemID id : order) {
        const int column = static_cast<int>(id);
        if (column >= 0 && column < RESULTLIST::kHostColumns && positions[column] == -1) positions[column] = index++;
    }
    return positions;
}

// The column a list is sorted on around a search: IPv6 for an IPv6 ping
// list, IPv4 for every other.
int SearchSortColumn(int mode, int ipType) {
    return mode == RESULTLIST::FIND_PING && ipType != 0 ? static_cast<int>(DispItemID::IPV6)
                                                        : static_cast<int>(DispItemID::IPV4);
}

void SortAscending(RESULTLIST::SearchResultList* list, int column) {
    {
        CSLock view = list->HoldView();
        list->sortDirections[column] = 1;
    }
    list->SortBy(column);
}

bool SystemNetworkAlive() {
    using IsNetworkAliveFn = BOOL(WINAPI*)(LPDWORD);
    static HMODULE sensapi = LoadLibraryW(L"sensapi.dll");
    static auto alive = sensapi ? reinterpret_cast<IsNetworkAliveFn>(
                                      reinterpret_cast<void*>(GetProcAddress(sensapi, "IsNetworkAlive")))
                                : nullptr;
    // Without the service nothing says the network is down.
    if (!alive) return true;
    DWORD flags = 0;
    return alive(&flags) != FALSE;
}

}  // namespace

bool MainDlg::IsNetworkReachable() {
    const auto check = NetworkCheckSlot::Current();
    return check ? check() : SystemNetworkAlive();
}

SearchResultDlg* MainDlg::_search_window(const SelConf& conf) {
    const bool addResult = conf.AddResult()->Value();
    const int findType = static_cast<int>(conf.FindType()->Value());
    if (addResult && findType != RESULTLIST::FIND_ROUTE) {
        const auto& windows = _results.Windows();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            auto* window = dynamic_cast<SearchResultDlg*>(it->get());
            if (!window || !window->List() || window->List()->mode == RESULTLIST::FIND_ROUTE) continue;
            // The search finds its hosts among the list's own rows only: a
            // comparison's copies go first.
            window->DropComparison();
            // The columns are laid out again for the search; the rows stay
            // in the store and come back with the refresh.
            CSLock rows = window->List()->HoldRows();
            window->List()->ClearListView();
            return window;
        }
    }
    SearchResultDlg* window = NewResultWindow(conf.LineMax()->Value());
    if (window) window->List()->zeroPad = false;
    return window;
}

bool MainDlg::FindNet(SelConf& conf) {
    const std::array<int, RESULTLIST::kHostColumns> positions = DisplayPositions(conf);
    auto box = [this](const std::wstring& text, const wchar_t* caption, UINT type) {
        return MessageBox(text, caption, type);
    };
    // Marks the display as temporary; a configuration without a search
    // stores the display settings and ends here.
    if (SYSTEM::StoreDisplaySettings(conf, box)) return true;

    bool saveDisplay = true;
    if (conf.IsDispChanged()->Value() || conf.IsDispAdding()->Value()) {
        const int answer = MessageBox(L"表示項目が変更されています。\n設定を保存しますか？", L"Corvale5",
                                      MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return true;
        if (answer == IDNO) saveDisplay = false;
    }

    // Every mode is built; only a mode number outside them (which the
    // settings check refuses) gives none, and the command ends silently.
    // The search shows its progress in the progress dialog.
    SEARCH::Services services;
    services.progress = std::make_shared<ProgressDialogRunner>();
    std::shared_ptr<Search> search = CreateSearch(conf, services);
    if (!search) return false;
    if (!IsNetworkReachable()) {
        CV_TRACE(kName, L"Network is not alived.");
        MessageBox(L"ネットワークに到達できません。\n検索を中止します。", L"Corvale5", MB_ICONERROR);
        return false;
    }

    CV_TRACE(kName, L"Do search.");
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SYSTEM::ScopeExit arrow([] { SetCursor(LoadCursorW(nullptr, IDC_ARROW)); });

    SearchResultDlg* window = _search_window(conf);
    if (!window) {
        CV_TRACE(kName, L"検索結果画面を作成できません。");
        return false;
    }
    RESULTLIST::SearchResultList* list = window->List();
    HWND child = window->MdiChildHandle();
    ShowWindow(child, SW_HIDE);
    list->mode = static_cast<int>(conf.FindType()->Value());
    if (!list->InitColumns(positions, RESULTLIST::DispItemTitles())) {
        MessageBox(L"一覧の初期化に失敗しました", L"Corvale5", MB_ICONERROR);
        ShowWindow(child, SW_SHOW);
        return false;
    }
    const int sortColumn = SearchSortColumn(list->mode, search->GetIpType());
    if (search->IsAddResult()) SortAscending(list, sortColumn);

    window->FitToColumns();
    ShowWindow(child, SW_SHOW);
    window->EnableOtherWindows(false);
    UpdateToolbar(false);
    // However the search ends (a failure to start it throws), the windows
    // come back.
    SYSTEM::ScopeExit restore([this, window] {
        window->EnableOtherWindows(true);
        UpdateToolbar(true);
    });
    MSG msg;
    while (PeekMessageW(&msg, _hwnd, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    CV_TRACE(kName, L"メッセージ処理完了");

    const bool finished = search->Start(window);
    const std::wstring notice = search->Notice();
    if (!notice.empty()) ::MessageBoxW(child, notice.c_str(), window->Title().c_str(), MB_OK);

    window->UpdatePageControls();
    restore.Execute();
    SortAscending(list, sortColumn);
    UpdateResultMenus(true);
    // Rows that never reached the store are missing from the list: said
    // once for the whole search.
    const bool stored = _settle_list_writes(window);

    const int rows = list->CountRows();
    const int lineMax = conf.LineMax()->Value();
    if (rows > 0 && lineMax > 0 && (rows - 1) / lineMax + 1 > 1) {
        const std::wstring n = std::to_wstring(lineMax);
        MessageBox(L"検索結果のIPアドレス数が１ページあたりの表示可能な行数(" + n +
                       L"件)を超えています。\n" + n +
                       L"件 を超える検索結果は、検索結果画面の２ページ目以降に表示されます。",
                   L"Corvale5", MB_ICONINFORMATION);
    }

    if (!SYSTEM::IsUnattended()) {
        const std::wstring path = GetIniFilePath();
        auto tree = std::make_shared<ObjectVar>();
        conf.Save(tree);
        CV_TRACE(kName, L"Update searching settings.");
        tree->Remove(L"");  // the run-time flags stay in memory
        if (saveDisplay) {
            conf.IsDispTemp()->Value() = false;
            WritePrivateProfileSectionW(L"ListViewOrder", L"\0", path.c_str());
        } else {
            tree->Remove(L"ListViewOrder");
        }
        if (conf.IsScopeChanging()->Value()) WritePrivateProfileSectionW(L"SearchRange", L"\0", path.c_str());
        SaveObjectVarToIni(path, tree, GetSelConfDefaultText);
    }
    return finished && stored;
}

bool MainDlg::_settle_list_writes(SearchResultDlg* window) {
    std::wstring reason;
    if (!window || !window->List() || window->List()->SettleWrites(&reason)) return true;
    CV_TRACE(L"MainDlg::_settle_list_writes", L"検索結果を書き込めませんでした。 " + reason);
    MessageBox(std::wstring(kStoreFailed) + L"\n" + reason, L"Corvale5", MB_ICONERROR);
    return false;
}
