// Dialog templates and control ids of the bulk address conversion window and
// its progress dialog.
#pragma once

#define IDD_BCV 147
#define IDD_BCV_PROGRESS 148

#define IDC_BCV_SOURCE 1295
#define IDC_BCV_DESTINATION 1296
#define IDC_BCV_SOURCE_BROWSE 1297
#define IDC_BCV_DESTINATION_BROWSE 1298
#define IDC_BCV_SOURCE_LABEL 1299
#define IDC_BCV_DESTINATION_LABEL 1294

#define IDC_BCV_PROGRESS_BAR 1300
#define IDC_BCV_PROGRESS_STATUS 1301
#define IDC_BCV_PROGRESS_CANCEL 1303
