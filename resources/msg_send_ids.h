// Dialog template and control ids of the message send window.
#pragma once

#define IDD_MSG 27000

#define IDC_MSG_USER_LABEL 27100
#define IDC_MSG_HOST_LABEL 27110
#define IDC_MSG_TIME_LABEL 27120
#define IDC_MSG_TEXT_LABEL 27130
#define IDC_MSG_HOST 27140
#define IDC_MSG_USER 27150
#define IDC_MSG_UNLIMITED 27160
#define IDC_MSG_LIMITED 27170
#define IDC_MSG_SECONDS 27180
#define IDC_MSG_CLOSE 27190
#define IDC_MSG_SEND 27200
#define IDC_MSG_TEXT 27210
