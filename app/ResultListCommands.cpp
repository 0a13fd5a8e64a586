// The main window's result list commands: new result windows, saving and
// loading list files, the address display form, the list in the browser
// and on the clipboard.

#include <memory>

#include "app/MainDlg.h"
#include "app/MainToolbar.h"
#include "app/StartupOptions.h"
#include "foundation/window/OpenFileDlg.h"
#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"
#include "foundation/ShellUtil.h"
#include "foundation/Trace.h"
#include "foundation/window/WindowUtil.h"
#include "resources/resource_ids.h"
#include "results/HtmlExport.h"
#include "results/ListCopy.h"
#include "results/ResultListFileDlg.h"
#include "results/ResultListWorkers.h"
#include "results/SearchResultDlg.h"
#include "settings/ProfileIo.h"

namespace {

HWND MdiClientOf(HWND frame) { return FindWindowExW(frame, nullptr, L"MDICLIENT", nullptr); }

// What a finished save or load hands to the main window's thread.
struct ListFileOutcome {
    std::wstring title;
    bool load = false;
    bool ok = false;
    bool cancelled = false;  // stopped because its window went away
    std::wstring message;
    UINT icon = 0;
    int sortColumn = 0;
};

// The chosen format with the hand-over of the outcome to the main window.
RESULTLIST::ResultListOptions OptionsFor(HWND frame, SearchResultDlg* window, bool load,
                                         const ResultListFileDlgCom& format) {
    RESULTLIST::ResultListOptions options = format.Options();
    const std::wstring title = window->Title();
    options.finished = [frame, title, load](WORKER::ResultListFileWorker& worker) {
        auto outcome = std::make_unique<ListFileOutcome>();
        outcome->title = title;
        outcome->load = load;
        outcome->ok = worker.Succeeded();
        outcome->cancelled = worker.WasCancelled();
        outcome->message = worker.Message();
        outcome->icon = worker.Icon();
        if (auto* loader = dynamic_cast<WORKER::ResultLoadWorker*>(&worker)) outcome->sortColumn = loader->SortColumn();
        if (PostMessageW(frame, MainDlg::kListFileDone, 0, reinterpret_cast<LPARAM>(outcome.get()))) outcome.release();
    };
    return options;
}

}  // namespace

SearchResultDlg* MainDlg::NewResultWindow(int rowsPerPage) {
    const std::wstring title = _results.NextTitle();
    auto window = std::make_unique<SearchResultDlg>(rowsPerPage, title,
                                                    [this](const std::wstring& gone) { RemoveResultWindow(gone); });
    SearchResultDlg* raw = window.get();
    _results.Add(std::move(window));
    if (!raw->RegistMdiChild(_instance, MdiClientOf(_hwnd), L"IDD_MAN", title, SearchResultDlg::kTemplate,
                             &SearchResultDlg::DialogProc, IDI_RESULT_WINDOW, true, this)) {
        RemoveResultWindow(title);
        return nullptr;
    }
    return raw;
}

SearchResultDlg* MainDlg::ActiveResultWindow() const {
    std::wstring title;
    if (!GetActiveResultTitle(title)) return nullptr;
    return dynamic_cast<SearchResultDlg*>(APP::ResultWindows().Find(title));
}

void MainDlg::_start_list_file_work(SearchResultDlg* window) {
    window->fileWorkBusy = true;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    window->EnableOtherWindows(false);
    UpdateToolbar(false);
}

void MainDlg::_cmd_save_list(WORD, LPARAM) {
    SearchResultDlg* window = ActiveResultWindow();
    if (!window) throw L"保存する検索結果を選択してください。";
    SendMessageW(MdiClientOf(_hwnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window->MdiChildHandle()), 0);
    if (window->ItemCount() <= 0) throw L"検索結果一覧にデータがありません。";
    ResultListSaveDlg format;  // tab and no quote unless the user sets them
    format.title = L"検索結果一覧の保存形式";
    if (MessageBox(L"検索結果一覧の保存形式を設定しますか？", nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES)
        format.Run(_instance, _hwnd);
    static SYSTEM::OpenFileDlg dialog(_hwnd, L"csv");
    wchar_t path[MAX_PATH] = {};
    if (!dialog.Show(path, MAX_PATH, IDI_SAVE_LIST, L"一覧の保存", OFN_OVERWRITEPROMPT, L"", false)) return;
    _start_list_file_work(window);
    std::wstring error;
    if (!RESULTLIST::SaveResultList(window->List(), OptionsFor(_hwnd, window, false, format), path, false, &error)) {
        window->fileWorkBusy = false;
        window->EnableOtherWindows(true);
        UpdateToolbar(true);
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        MessageBox(error, nullptr, MB_ICONERROR);
    }
}

void MainDlg::_cmd_load_list(WORD, LPARAM) {
    static SYSTEM::OpenFileDlg dialog(_hwnd, L"csv");
    wchar_t path[MAX_PATH] = {};
    if (!dialog.Show(path, MAX_PATH, IDI_LOAD_LIST, L"一覧の読込", OFN_FILEMUSTEXIST, L"", true)) return;
    ResultListLoadDlg format;  // tab, no quote and no collapse unless the user sets them
    format.title = L"検索結果一覧の読込形式";
    if (MessageBox(L"検索結果一覧の読込形式を設定しますか？", nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES)
        format.Run(_instance, _hwnd);
    const SETTINGKEY::Row& row = *SETTINGKEY::Find(SETTINGKEY::LineMax.section, SETTINGKEY::LineMax.key);
    const int lineMax = PROFILE::ReadNumber(APP::Options().settingsPath, SETTINGKEY::LineMax);
    SearchResultDlg* window = NewResultWindow(row.low <= lineMax && lineMax <= row.high ? lineMax : row.confDefault);
    if (!window) return;
    ShowWindow(window->MdiChildHandle(), SW_SHOW);
    UpdateWindow(window->MdiChildHandle());
    _start_list_file_work(window);
    std::wstring error;
    if (!RESULTLIST::LoadResultList(window->List(), OptionsFor(_hwnd, window, true, format), path, &error)) {
        window->fileWorkBusy = false;
        window->EnableOtherWindows(true);
        UpdateToolbar(true);
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        MessageBox(error, nullptr, MB_ICONERROR);
        window->CloseMdiChild();
    }
}

LRESULT MainDlg::_on_list_file_done(HWND, UINT, WPARAM, LPARAM lParam) {
    std::unique_ptr<ListFileOutcome> outcome(reinterpret_cast<ListFileOutcome*>(lParam));
    if (!outcome) return 0;
    auto* window = dynamic_cast<SearchResultDlg*>(APP::ResultWindows().Find(outcome->title));
    if (window) {
        window->fileWorkBusy = false;
        window->EnableOtherWindows(true);
    }
    UpdateToolbar(true);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    if (window && outcome->load) {
        if (outcome->ok) {
            window->List()->SortBy(outcome->sortColumn);
            UpdateResultMenus(true);
            window->FitToColumns();
        } else {
            window->CloseMdiChild();
        }
    }
    if (!SYSTEM::IsUnattended() && !outcome->cancelled) MessageBox(outcome->message, nullptr, outcome->icon);
    return 0;
}

void MainDlg::_cmd_address_form(WORD, LPARAM) {
    SearchResultDlg* window = ActiveResultWindow();
    if (!window) return;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    RESULTLIST::SearchResultList* list = window->List();
    list->zeroPad = !list->zeroPad;
    list->ShowPage(list->CurrentPage());
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void MainDlg::_cmd_browser(WORD, LPARAM) {
    SearchResultDlg* window = ActiveResultWindow();
    if (!window) return;
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SYSTEM::ScopeExit restore([previous] { SetCursor(previous); });
    const std::wstring path = SYSTEM::ProgramFile(L"corvale.html");
    RESULTLIST::ExportHtml(*window, path);
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    SYSTEM::OpenInBrowser(APP::Viewers().browser, path);
}

void MainDlg::_cmd_clip(WORD id, LPARAM) {
    SearchResultDlg* window = ActiveResultWindow();
    if (!window) return;
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SYSTEM::ScopeExit restore([previous] { SetCursor(previous); });
    const std::string text = id == IDM_CLIP_HOSTS ? RESULTLIST::GetHostsText(*window) : RESULTLIST::GetListText(*window);
    RESULTLIST::CopyToClipboard(_hwnd, text);
    SYSTEM::CenteredMessageBox(_hwnd, L"検索結果の一覧をクリップしました。", window->Title(), MB_OK);
}
