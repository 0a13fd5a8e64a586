#pragma once
// Identifiers of the packet capture window: its dialog, controls, menu
// commands, toolbar buttons and their icons, and the context menus.

// The capture window "パケットキャプチャ".
#define IDD_PACKET_CAPTURE 18000
#define IDC_PCP_DATA 18010
#define IDC_PCP_CLOSE 18030
#define IDC_PCP_ASCII_LABEL 18120
#define IDC_PCP_LIST 18130
#define IDC_PCP_BINARY_LABEL 18140
#define IDC_PCP_DETAIL_GROUP 18150
#define IDC_PCP_LIST_GROUP 18290
#define IDC_PCP_NIC 18350
// The dialog's default command: start when idle, stop while capturing.
#define IDC_PCP_TOGGLE 18360

// The window's menu (merged into the main menu) and its strings.
#define IDM_PCP_SAVE 18180
#define IDM_PCP_LOAD 18190
#define IDM_PCP_STOP 18210
#define IDM_PCP_START 18220
#define IDM_PCP_SETTINGS 18240
#define IDM_PCP_BINARY 18250
#define IDM_PCP_ASCII 18260
#define IDM_PCP_CLIP 18270
#define IDM_PCP_CLEAR 18280

// Toolbar buttons.
#define IDT_PCP_START 18370
#define IDT_PCP_STOP 18375
#define IDT_PCP_SETTINGS 18390
#define IDT_PCP_SAVE 18400
#define IDT_PCP_LOAD 18410
#define IDT_PCP_CLIP 18420
#define IDT_PCP_CLEAR 18430
#define IDT_PCP_BINARY 18440
#define IDT_PCP_ASCII 18450
#define IDT_PCP_32BYTE 18460
#define IDT_PCP_16BYTE 18470

// Context menus of the list and of the data view.
#define IDM_PCP_COPY_ROW 18500
#define IDM_PCP_32BYTE 18510
#define IDM_PCP_16BYTE 18520

// Toolbar icons (one image per icon size).
#define IDI_PCP_START 340
#define IDI_PCP_SETTINGS 341
#define IDI_PCP_SAVE 342
#define IDI_PCP_LOAD 343
#define IDI_PCP_CLIP 344
#define IDI_PCP_CLEAR 345
#define IDI_PCP_BINARY 346
#define IDI_PCP_ASCII 347
#define IDI_PCP_32BYTE 348
#define IDI_PCP_16BYTE 349
#define IDI_PCP_STOP 350
