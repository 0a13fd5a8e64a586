// Dialog template and control ids of the comparison settings window.
#pragma once

#define IDD_COMPARE 26000
#define IDC_CMP_SOURCE_LABEL 26001
#define IDC_CMP_DEST_LABEL 26002
#define IDC_CMP_SOURCE 26100
#define IDC_CMP_DEST 26105
#define IDC_CMP_COMPARE 26110
#define IDC_CMP_KEY_IPV4 26120
#define IDC_CMP_KEY_IPV6 26130
#define IDC_CMP_KEY_HOST 26140
#define IDC_CMP_KEY_MAC 26150
#define IDC_CMP_KEY_NO 26160
#define IDC_CMP_CLOSE 26170
#define IDC_CMP_KEY_GROUP 26180
#define IDC_CMP_MESSAGE 26190
