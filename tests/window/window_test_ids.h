#pragma once
// Resource ids of the window tests' own templates and icons.

#define IDI_TEST1 401
#define IDI_TEST2 402
#define IDI_TEST3 403
#define IDI_TEST4 404
#define IDI_TEST5 405
#define IDI_TEST6 406
#define IDI_TEST7 407
#define IDI_OVERFLOW 355

#define IDD_HOSTED 100
#define IDD_POPUP 200

#define IDC_LABEL 1000
#define IDC_EDIT 1001
#define IDC_BUTTON 1002
#define IDC_LIST 1003
#define IDC_COMBO 1004
#define IDC_LISTVIEW 1005

#define IDS_MENU_FILE 3000
#define IDS_ITEM_OPEN 3001
#define IDS_ITEM_SAVE 3002
#define IDS_ITEM_CLOSE 3003
