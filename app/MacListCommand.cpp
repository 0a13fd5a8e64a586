#include "app/MacListCommand.h"

#include "app/MacListProgressDialog.h"
#include "app/MainDlg.h"
#include "foundation/ScopeExit.h"
#include "foundation/window/WindowUtil.h"
#include "resources/resource_ids.h"

namespace APP {

void BindMacListCommand(MainDlg& main) {
    main.BindCommand({IDM_MAC_LIST_UPDATE, IDT_MAC_LIST_UPDATE}, [&main](WORD, LPARAM) { RunMacListCommand(main); });
}

void RunMacListCommand(MainDlg& main) {
    HWND frame = main.Frame();
    const int answer = SYSTEM::OwnerCaptionMessageBox(MB_YESNO | MB_ICONQUESTION, frame,
                                                      L"インターネットに接続し、MACリストを更新します。\nよろしいですか？");
    if (answer != IDYES) return;
    main.EnableAll(false);
    main.UpdateToolbar(false);
    SYSTEM::ScopeExit restore([&main] {
        main.UpdateToolbar(true);
        main.EnableAll(true);
    });
    UpdateMacList(frame);
}

}  // namespace APP
