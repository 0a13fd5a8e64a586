// Dialog template and control ids of the capture settings window
// ("キャプチャ設定").
#pragma once

#define IDD_PCS 15000
#define IDC_PCS_IP 15010
#define IDC_PCS_METHOD_LABEL 15020
#define IDC_PCS_METHOD 15030
#define IDC_PCS_CONDITIONS 15040
#define IDC_PCS_ITEM 15050
#define IDC_PCS_HINT 15070
#define IDC_PCS_VALUE 15080
#define IDC_PCS_REGIST 15090
#define IDC_PCS_DELETE 15100
#define IDC_PCS_CLOSE 15110
#define IDC_PCS_PROTOCOLS 15120
#define IDC_PCS_ALL_PROTOCOLS 15130
#define IDC_PCS_ALL_CONDITIONS 15140
#define IDC_PCS_INCLUDE 15150
#define IDC_PCS_EXCLUDE 15160
