// Dialog template and control ids of the search progress dialog.
#pragma once

#define IDD_SEARCH_PROGRESS 23000
#define IDC_PROGRESS_STATUS 23010
#define IDC_PROGRESS_LOWER 23020
#define IDC_PROGRESS_UPPER 23030
#define IDC_PROGRESS_CANCEL 23040
