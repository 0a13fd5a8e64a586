#pragma once
// The main window's MAC vendor list update command (menu 2530, toolbar 2680).

class MainDlg;

namespace APP {

// Binds the command to the main window.
void BindMacListCommand(MainDlg& main);
// The command: asks first, then runs the update with the windows disabled.
void RunMacListCommand(MainDlg& main);

}  // namespace APP
