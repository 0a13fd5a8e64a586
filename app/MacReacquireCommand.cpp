// The main window's MAC re-acquisition: the MAC address, vendor and
// virtual-machine mark of the rows the active result window shows are taken
// again from the neighbour tables, while a progress dialog with a cancel
// button runs. The windows are disabled meanwhile and enabled again however
// the job ends: finished, cancelled, failed, or with its window closed.

#include <windows.h>

#include <algorithm>
#include <system_error>

#include "app/MainDlg.h"
#include "foundation/ScopeExit.h"
#include "foundation/Trace.h"
#include "results/SearchResultDlg.h"
#include "search/ReacquisitionMacSearcher.h"
#include "search/SearchProgressDialog.h"

namespace {

const wchar_t* const kName = L"MainDlg::ReacquireMac";

// The pool of the job and its number of lookup threads.
constexpr unsigned kThreads = 256;

}  // namespace

void MainDlg::_cmd_mac_reacquire(WORD, LPARAM) {
    SearchResultDlg* window = ActiveResultWindow();
    if (!window || !window->List()) return;
    const std::wstring title = window->Title();
    HWND child = window->MdiChildHandle();

    std::shared_ptr<ReacquisitionMacSearcher> searcher;
    try {
        searcher = std::make_shared<ReacquisitionMacSearcher>(window, kThreads, nullptr);
    } catch (const std::system_error&) {
        CV_TRACE(kName, L"検索スレッド生成失敗");
        return;
    }
    window->SetSearcher(searcher);

    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    window->EnableOtherWindows(false);
    UpdateToolbar(false);
    // Whatever ends the run, the windows come back; the result window only
    // when it is still there.
    SYSTEM::ScopeExit restore([this, window, title, child] {
        const bool open = IsWindow(child) && APP::ResultWindows().Find(title) == window;
        if (open) {
            RESULTLIST::SearchResultList* list = window->List();
            list->ShowPage(std::max(1, list->CurrentPage()));
            window->UpdatePageControls();
            window->EnableOtherWindows(true);
        } else {
            EnableAll(true);
        }
        UpdateToolbar(true);
        UpdateResultMenus(true);
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        // Cells that never reached the store: said once for the whole run.
        if (open) _settle_list_writes(window);
    });

    // The work holds the searcher weakly: the window owns it and may release
    // it (by closing) while the progress is still shown.
    std::weak_ptr<ReacquisitionMacSearcher> weak = searcher;
    searcher.reset();
    PROGRESS::FunctionWork work(
        [weak](std::shared_ptr<PROGRESS::Sink> sink, std::function<void()> done) {
            auto running = weak.lock();
            if (!running) {
                done();
                return;
            }
            CV_TRACE(kName, L"MACアドレス再取得開始");
            running->dialog = std::move(sink);
            // The job's end may come on a pool thread: `done` only posts.
            running->finished = std::move(done);
            running->start();
        },
        [weak] {
            if (auto running = weak.lock()) running->Cancel();
        });
    PROGRESS::Look look;
    look.traceName = kName;
    ProgressDialogRunner(_instance).Run(work, look, child);
    CV_TRACE(kName, L"終了");
}
