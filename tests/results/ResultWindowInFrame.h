#pragma once
// Opens a result window as an MDI child of a test frame, as the main window
// does, and lets it finish its creation.

#include <windows.h>

#include "TestFrame.h"
#include "results/SearchResultDlg.h"

namespace TESTS {

inline bool OpenResultWindow(SearchResultDlg& window, TestFrame& frame) {
    const bool opened = window.RegistMdiChild(GetModuleHandleW(nullptr), frame.Client(), L"IDD_MAN", L"検索結果1",
                                              SearchResultDlg::kTemplate, &SearchResultDlg::DialogProc, 310, true,
                                              &frame) != nullptr;
    PumpMessages();
    return opened;
}

}  // namespace TESTS
