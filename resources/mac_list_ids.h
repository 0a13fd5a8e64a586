// Dialog template and control ids of the MAC vendor list update's progress
// dialog.
#pragma once

#define IDD_MAC_LIST_PROGRESS 34000
#define IDC_MAC_LIST_BAR 34100
#define IDC_MAC_LIST_COUNTER 34200
#define IDC_MAC_LIST_MESSAGE 34300
#define IDC_MAC_LIST_CANCEL 34400
