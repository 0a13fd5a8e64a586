#include "app/MainDlg.h"
#include "app/SettingsWindows.h"

#include <commctrl.h>

#include "app/ExitCodes.h"
#include "app/LogmodeDlg.h"
#include "app/MacListCommand.h"
#include "app/MainToolbar.h"
#include "app/SettingsCheck.h"
#include "app/StartupOptions.h"
#include "app/WindowPoint.h"
#include "capture/PacketDlg.h"
#include "foundation/Dpi.h"
#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"
#include "foundation/StringUtil.h"
#include "foundation/SystemQueries.h"
#include "foundation/Trace.h"
#include "foundation/window/Window.h"
#include "foundation/window/WindowUtil.h"
#include "resources/bulk_convert_ids.h"
#include "resources/calc_ids.h"
#include "resources/capture_ids.h"
#include "resources/logmode_ids.h"
#include "resources/msg_send_ids.h"
#include "resources/resource_ids.h"
#include "settings/IniFile.h"
#include "results/SearchResultDlg.h"
#include "settings/ProfileIo.h"
#include "tools/bulkconv/BulkConvDlg.h"
#include "tools/calc/CalcDlg.h"
#include "tools/cmd/CmdDlg.h"
#include "tools/hostdetail/HostDlg.h"
#include "tools/msgsend/SendMsgDlg.h"
#include "tools/portscan/PortscanConfDlg.h"

namespace {

MainDlg* g_main = nullptr;
HWND g_mdiClient = nullptr;

constexpr int kFirstChildId = 200;
constexpr int kWindowMenuIndex = 3;

const MenuItemRef kAdminItems[] = {{2, IDM_PACKET_CAPTURE}, {-1, 0}};
const MenuItemRef kMsgExeItems[] = {{2, IDM_SEND_MESSAGE}, {-1, 0}};
const MenuItemRef kListItems[] = {{1, IDM_SAVE_LIST},  {1, IDM_CLIP_LIST},    {1, IDM_BROWSER},
                                  {1, IDM_CLIP_HOSTS}, {1, IDM_ADDRESS_FORM}, {-1, 0}};
const MenuItemRef kSelectionItems[] = {{1, IDM_HOST_DETAIL}, {-1, 0}};
const MenuItemRef kMacItems[] = {{1, IDM_MAC_REACQUIRE}, {-1, 0}};

std::wstring MenuText(HMENU menu, UINT position) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
    return text;
}

}  // namespace

MainDlg* MainDlg::Instance() { return g_main; }

MainDlg::MainDlg(HINSTANCE instance) : _instance(instance), _calc(std::make_unique<CalcDlg>()) {
    g_main = this;
    _results.ResetCounter();
    _menuBarDisabled = false;
    SetToolWindow(IDD_CALC, {_calc.get(), IDC_CALC_TAB, L"IDD_CLC", L"IPアドレス範囲計算", IDI_RANGE_CALC, false,
                             &CalcDlg::StaticDialogProc});

    // The command runner: opened by 2310/2750, its menu's commands passed
    // on to it, its run stopped when the program ends.
    _cmdDlg = std::make_unique<CmdDlg>(
        CmdDlg::Frame{[this](bool enable) { UpdateToolbar(enable); }, [this](HMENU popup) { KeepMenuEnabled(popup); }});
    SetToolWindow(12000, {_cmdDlg.get(), 12120, L"IDD_CMD", L"コマンド実行", IDI_COMMAND, false, &CmdDlg::DialogProc});
    for (int id : CmdDlg::MenuCommands())
        ForwardCommands({id}, [this] { return _cmdDlg->GetMdiChildHandle() ? _cmdDlg->GetDialogHandle() : nullptr; });
    AddCloseCallback([this] { _cmdDlg->StopRun(); });

    // The log-mode window: opened by 2420/2790.
    _logmode = std::make_unique<LogmodeDlg>();
    SetToolWindow(IDD_LOG, {_logmode.get(), IDC_LOG_TASK_NAME, L"IDD_LOG", L"ログモード起動時の設定", IDI_LOG_MODE,
                            false, &LogmodeDlg::StaticDialogProc});
    APP::BindMacListCommand(*this);
    // The bulk address conversion: opened by 28000/2720.
    _bulkConv = std::make_unique<BulkConvDlg>();
    SetToolWindow(IDD_BCV, {_bulkConv.get(), IDC_BCV_SOURCE, L"IDD_BCV", L"IPアドレス一括変換", IDI_BULK_CONVERT, false,
                            &BulkConvDlg::DlgProc});
    // The port scan: its settings window owns the scan window; a scan or a
    // name resolution still going ends with the program.
    _portscan = std::make_unique<PortscanConfDlg>();
    SetToolWindow(19000, {_portscan.get(), 19400, L"IDD_PSS", L"ポートスキャン設定", IDI_PORT_SCAN, true,
                          &PortscanConfDlg::DialogProc});
    _portscan->ScanWindow().SetBrowserSource([] { return APP::Viewers().browser; });
    AddCloseCallback([this] { _portscan->StopAll(); });
    // The message send window: opened by 2520/2760 when there is a message
    // program; a send still going ends with the program.
    _sendMsg = std::make_unique<SendMsgDlg>(SendMsgDlg::Frame{[this](bool enable) { UpdateToolbar(enable); }});
    if (SYSTEM::GetMsgExePath())
        SetToolWindow(IDD_MSG, {_sendMsg.get(), IDC_MSG_USER_LABEL, L"IDD_MSG", L"メッセージ送信", IDI_SEND_MESSAGE,
                                false, &SendMsgDlg::DialogProc});
    AddCloseCallback([this] { _sendMsg->StopSend(); });
    // The packet capture: opened by 2300/2740 (administrators), its merged
    // menu's commands passed on to it, a capture stopped and joined when
    // the program ends.
    _packet = std::make_unique<PacketDlg>();
    SetToolWindow(IDD_PACKET_CAPTURE, {_packet.get(), 18040, L"IDD_PCP", L"パケットキャプチャ", IDI_PACKET_CAPTURE,
                                       true, &PacketDlg::DialogProc});
    ForwardCommands({IDM_PCP_SAVE, IDM_PCP_LOAD, IDM_PCP_STOP, IDM_PCP_START, IDM_PCP_SETTINGS, IDM_PCP_BINARY,
                     IDM_PCP_ASCII, IDM_PCP_CLIP, IDM_PCP_CLEAR},
                    [this] { return _packet->GetMdiChildHandle() ? _packet->GetDialogHandle() : nullptr; });
    AddCloseCallback([this] { _packet->StopAndJoin(); });
}

MainDlg::~MainDlg() {
    if (_hwnd) EventProcedure<long>::FrameInstance().Remove(_hwnd, &_messages);
    EventProcedure<long>::FrameInstance().Unregister(&_creation);
    if (BaseMdiChild::DefaultOwner() == this) BaseMdiChild::SetDefaultOwner(nullptr);
    _toolbar.reset();
    if (_listFont) DeleteObject(_listFont);
    if (_hook) UnhookWindowsHookEx(_hook);
    if (g_main == this) g_main = nullptr;
}

const std::map<int, int>& MainDlg::ToolCommandTable() {
    static const std::map<int, int> table = {
        {IDM_SEARCH_SETTINGS, 7000}, {IDT_SEARCH_SETTINGS, 7000}, {IDM_RANGE_CALC, 8000},   {IDT_RANGE_CALC, 8000},
        {IDM_BULK_CONVERT, 147},     {IDT_BULK_CONVERT, 147},     {IDM_COMMAND, 12000},     {IDT_COMMAND, 12000},
        {IDM_SEND_MESSAGE, 27000},   {IDT_SEND_MESSAGE, 27000},   {IDM_PORT_SCAN, 19000},   {IDT_PORT_SCAN, 19000},
        {IDM_PACKET_CAPTURE, 18000}, {IDT_PACKET_CAPTURE, 18000}, {IDM_OTHER_SETTINGS, 22000},
        {IDT_OTHER_SETTINGS, 22000}, {IDM_LOG_MODE, 33000},       {IDT_LOG_MODE, 33000},
    };
    return table;
}

int MainDlg::Create() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &EventProcedure<long>::FrameProc;
    wc.hInstance = _instance;
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hIconSm = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = L"Corvale5";
    auto traceLastError = [] {
        wchar_t* text = nullptr;
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                       reinterpret_cast<LPWSTR>(&text), 0, nullptr);
        CV_TRACE(L"MainDlg::Create", text ? text : L"");
        if (text) LocalFree(text);
    };
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        traceLastError();
        return APP::EXIT_WINDOW_FAILED;
    }

    auto& procedure = EventProcedure<long>::FrameInstance();
    procedure.DefaultMap().SetDefaultHandler(DefWindowProcW);
    _messages.SetDefaultHandler([](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return DefFrameProcW(hwnd, g_mdiClient, message, wParam, lParam);
    });
    _creation.SetHandler(WM_CREATE, &MainDlg::_on_create_binding, this);
    procedure.Register(&_creation);

    _menu = LoadMenuW(_instance, MAKEINTRESOURCEW(IDM_MAIN));
    // The first size is for 96 DPI; the saved or default place follows.
    const int dpi = SYSTEM::PrimaryMonitorDpi();
    HWND hwnd = CreateWindowExW(WS_EX_CONTROLPARENT, L"Corvale5", L"Corvale5", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                CW_USEDEFAULT, CW_USEDEFAULT, SYSTEM::ScaleForDpi(960, dpi),
                                SYSTEM::ScaleForDpi(750, dpi), nullptr, _menu, _instance, this);
    if (!hwnd) {
        traceLastError();
        procedure.Unregister(&_creation);
        return APP::EXIT_WINDOW_FAILED;
    }
    // An unattended run has ended inside the window's creation and left
    // its quit message, which comes before any paint: nothing to draw.
    if (!SYSTEM::IsUnattended()) UpdateWindow(hwnd);

    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        bool taken = false;
        if (g_mdiClient) {
            for (HWND child = GetWindow(g_mdiClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                if (IsDialogMessageW(child, &msg)) {
                    taken = true;
                    break;
                }
            }
        }
        if (taken) continue;
        if (g_mdiClient && TranslateMDISysAccel(g_mdiClient, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The host detail windows went with the frame and their lookups were
    // told to stop: their threads end here, before the program does.
    HostDlg::JoinClosed();
    return static_cast<int>(msg.wParam);
}

LRESULT MainDlg::_on_create_binding(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    if (!create || create->lpCreateParams != this) return 0;
    _hwnd = hwnd;
    _init_handlers();
    return 0;
}

void MainDlg::_bind(std::initializer_list<int> ids, CommandHandler handler) {
    for (int id : ids) _commands[static_cast<WORD>(id)] = handler;
}

void MainDlg::_init_handlers() {
    using namespace std::placeholders;
    _messages.SetHandler(WM_CREATE, &MainDlg::OnCreate, this);
    _messages.SetHandler(WM_CLOSE, &MainDlg::_on_close, this);
    _messages.SetHandler(WM_DESTROY, &MainDlg::OnDestroy, this);
    _messages.SetHandler(WM_NOTIFY, &MainDlg::_on_notify, this);
    _messages.SetHandler(WM_COMMAND, &MainDlg::_on_command, this);
    _messages.SetHandler(WM_SIZE, &MainDlg::_on_size, this);
    _messages.SetHandler(WM_DPICHANGED, &MainDlg::_on_dpi_changed, this);
    _messages.SetHandler(WM_MDISETMENU, &MainDlg::_on_mdi_menu, this);
    _messages.SetHandler(WM_MDIREFRESHMENU, &MainDlg::_on_mdi_menu, this);
    _messages.SetHandler(WM_SHOWWINDOW, &MainDlg::_on_show_window, this);
    _messages.SetHandler(kPlacementCheck, &MainDlg::_on_placement_check, this);
    _messages.SetHandler(kPlacement, &MainDlg::_on_placement, this);
    _messages.SetHandler(kWindowMenuRefresh, &MainDlg::_on_window_menu_refresh, this);
    _messages.SetHandler(kListFileDone, &MainDlg::_on_list_file_done, this);

    _notifications[TTN_GETDISPINFOW] = [this](NMHDR* header) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
        static std::wstring text;
        text = _toolbar ? _toolbar->GetButtonText(static_cast<int>(header->idFrom)) : std::wstring();
        info->lpszText = text.data();
    };
    _notifications[TBN_DROPDOWN] = [this](NMHDR* header) {
        if (_toolbar) _toolbar->ShowDropDown(reinterpret_cast<NMTOOLBARW*>(header), _hwnd);
    };

    _bind({IDM_EXIT}, std::bind(&MainDlg::_cmd_exit, this, _1, _2));
    _bind({IDM_HOSTS, IDM_SERVICES, IDM_PROTOCOL}, std::bind(&MainDlg::_cmd_system_file, this, _1, _2));
    _bind({IDM_LMHOSTS}, std::bind(&MainDlg::_cmd_lmhosts, this, _1, _2));
    _bind({IDM_SERVICE_CONSOLE}, std::bind(&MainDlg::_cmd_services_console, this, _1, _2));
    _bind({IDM_COMMAND_PROMPT}, std::bind(&MainDlg::_cmd_command_prompt, this, _1, _2));
    _bind({IDM_ABOUT, IDT_ABOUT}, std::bind(&MainDlg::_cmd_about, this, _1, _2));
    _bind({IDM_CASCADE}, std::bind(&MainDlg::_cmd_cascade, this, _1, _2));
    _bind({IDM_ARRANGE_ICONS, IDM_MAXIMIZE, IDM_MINIMIZE, IDM_NEXT_WINDOW, IDM_RESTORE},
          std::bind(&MainDlg::_cmd_window, this, _1, _2));
    _bind({IDM_CLOSE_CHILD}, std::bind(&MainDlg::_cmd_close_child, this, _1, _2));
    _bind({IDM_CLOSE_ALL}, std::bind(&MainDlg::_cmd_close_all, this, _1, _2));
    _bind({IDM_LOAD_SETTINGS, IDT_LOAD_SETTINGS}, [this](WORD, LPARAM) { APP::OnLoadSettings(*this); });
    _bind({IDM_SAVE_SETTINGS, IDT_SAVE_SETTINGS}, [this](WORD, LPARAM) { APP::OnSaveSettings(*this); });
    _bind({IDM_SAVE_LIST, IDT_SAVE_LIST}, std::bind(&MainDlg::_cmd_save_list, this, _1, _2));
    _bind({IDM_LOAD_LIST, IDT_LOAD_LIST}, std::bind(&MainDlg::_cmd_load_list, this, _1, _2));
    _bind({IDM_ADDRESS_FORM, IDT_ADDRESS_FORM}, std::bind(&MainDlg::_cmd_address_form, this, _1, _2));
    _bind({IDM_MAC_REACQUIRE, IDT_MAC_REACQUIRE}, std::bind(&MainDlg::_cmd_mac_reacquire, this, _1, _2));
    _bind({IDM_COMPARE, IDT_COMPARE}, std::bind(&MainDlg::_cmd_compare, this, _1, _2));
    _bind({IDM_HOST_DETAIL, IDT_HOST_DETAIL}, [this](WORD, LPARAM) {
        if (SearchResultDlg* window = ActiveResultWindow()) window->ShowHostDetail();
    });
    _bind({IDM_BROWSER, IDT_BROWSER}, std::bind(&MainDlg::_cmd_browser, this, _1, _2));
    _bind({IDM_CLIP_LIST, IDM_CLIP_HOSTS}, std::bind(&MainDlg::_cmd_clip, this, _1, _2));
    // Tool windows that are present.
    for (const auto& [command, key] : ToolCommandTable()) {
        auto it = _tools.find(key);
        if (it != _tools.end() && it->second.window && it->second.dialogProc)
            _bind({command}, [this](WORD id, LPARAM) { OpenToolWindow(id); });
    }

    auto& procedure = EventProcedure<long>::FrameInstance();
    procedure.Unregister(&_creation);
    procedure.Add(_hwnd, &_messages);
}

void MainDlg::BindCommand(std::initializer_list<int> ids, CommandHandler handler) {
    _bind(ids, std::move(handler));
    if (!_menu) return;
    for (int id : ids) EnableMenuItem(_menu, static_cast<UINT>(id), MF_BYCOMMAND | MF_ENABLED);
    if (_hwnd) DrawMenuBar(_hwnd);
}

void MainDlg::ForwardCommands(std::initializer_list<int> ids, std::function<HWND()> target) {
    BindCommand(ids, [target](WORD id, LPARAM lParam) {
        HWND dialog = target ? target() : nullptr;
        if (dialog) SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, 0), lParam);
    });
}

bool MainDlg::HasCommand(int id) const { return _commands.find(static_cast<WORD>(id)) != _commands.end(); }

void MainDlg::SetToolWindow(int key, const ToolWindowEntry& entry) { _tools[key] = entry; }

void MainDlg::OpenToolWindow(int command) {
    auto key = ToolCommandTable().find(command);
    if (key == ToolCommandTable().end()) return;
    auto tool = _tools.find(key->second);
    if (tool == _tools.end() || !tool->second.window || !tool->second.dialogProc) return;
    ToolWindowEntry& entry = tool->second;
    entry.window->RegistMdiChild(_instance, g_mdiClient, entry.className, entry.title, key->second, entry.dialogProc,
                                 entry.iconId, entry.place, this);
    UpdateWindowMenu(WM_MDIACTIVATE);
}

LRESULT MainDlg::OnCreate(HWND hwnd, UINT, WPARAM, LPARAM) {
    std::vector<std::wstring> messages;
    UINT icon = MB_ICONINFORMATION;
    // The start-up report: shown when OnCreate ends.
    SYSTEM::ScopeExit report([this, &messages, &icon, hwnd] {
        if (messages.empty()) return;
        std::wstring text;
        for (const auto& line : messages) text += (text.empty() ? L"" : L"\n") + line;
        CV_TRACE(L"MainDlg::OnCreate", text);
        if (!SYSTEM::IsUnattended()) SYSTEM::CenteredMessageBox(icon, hwnd, text, L"Corvale5");
        if (icon == MB_ICONERROR && !_quitPosted) {
            _quitPosted = true;
            PostQuitMessage(APP::EXIT_SETTINGS_UNUSABLE);
        }
    });

    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_LINK_CLASS};
    InitCommonControlsEx(&icc);
    BaseMdiChild::SetDefaultOwner(this);

    _check_settings_file(messages, icon);

    _toolbar = WINDOW::Toolbar::Create(hwnd, _instance);
    if (_toolbar) _toolbar->SetButtons(APP::MainToolbarButtons());

    _cascaded = false;
    _create_mdi_client();
    ResizeToolbar();
    _settingsWindows = std::make_unique<APP::SettingsWindows>(*this);
    _settingsWindows->Install();

    _icon = static_cast<HICON>(LoadImageW(_instance, MAKEINTRESOURCEW(IDI_CORVALE), IMAGE_ICON,
                                          GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    if (_icon) SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(_icon));
    HICON bigIcon = static_cast<HICON>(LoadImageW(_instance, MAKEINTRESOURCEW(IDI_CORVALE), IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    if (bigIcon) SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
    _create_list_font();

    _admin = _is_admin();
    _grey_unavailable_items(_menu);
    if (!_admin) EnableMenuItems(false, kAdminItems);
    UpdateResultMenus(false);
    if (!SYSTEM::GetMsgExePath()) EnableMenuItems(false, kMsgExeItems);
    UpdateToolbar(true);
    EnableMenuItem(_menu, kWindowMenuIndex, MF_BYPOSITION | MF_GRAYED | MF_DISABLED);
    DrawMenuBar(hwnd);

    APP::LoadLookupSettingsFromFile();
    APP::LoadViewerPrograms(APP::Options().settingsPath);

    if (SYSTEM::IsUnattended()) {
        report.Execute();
        // A check that already ended the program leaves its own code.
        if (!_quitPosted) PostQuitMessage(_run_unattended());
    }
    _hook = SetWindowsHookExW(WH_CALLWNDPROC, &MainDlg::CallWndProcHook, nullptr, GetCurrentThreadId());
    if (_hook) {
        AddCloseCallback([this] {
            if (_hook) UnhookWindowsHookEx(_hook);
            _hook = nullptr;
        });
    }
    ShowWindow(hwnd, SW_SHOW);
    return 0;
}

void MainDlg::_check_settings_file(std::vector<std::wstring>& messages, UINT& icon) {
    std::wstring message;
    // An unattended run does not rewrite the settings behind the user's
    // back: invalid settings are found, reported and refused, and the file
    // stays as it is for the user to mend.
    const APP::StartupCheck check = APP::CheckSettingsAtStart(message, !SYSTEM::IsUnattended());
    _settingsInvalid = check == APP::StartupCheck::Repaired;
    if (_settingsInvalid && SYSTEM::IsUnattended()) message = APP::kInvalidSettingsText;
    if (!message.empty()) messages.push_back(message);
    if (check == APP::StartupCheck::ReadOnly) {
        CheckIniReadOnly();
        _quitPosted = true;
        PostQuitMessage(APP::EXIT_SETTINGS_UNUSABLE);
    } else if (check == APP::StartupCheck::Unusable) {
        messages.push_back(L"Corvale5を終了します。");
        icon = MB_ICONERROR;
    }
}

void MainDlg::_create_mdi_client() {
    CLIENTCREATESTRUCT ccs{};
    ccs.hWindowMenu = GetSubMenu(_menu, kWindowMenuIndex);
    ccs.idFirstChild = kFirstChildId;
    g_mdiClient = CreateWindowExW(0, L"MDICLIENT", nullptr,
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL,
                                  0, 0, 0, 0, _hwnd, nullptr, _instance, &ccs);
    WINDOW::SetMdiClient(g_mdiClient);
}

void MainDlg::_create_list_font() {
    HDC dc = GetDC(_hwnd);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(_hwnd, dc);
    _listFont = CreateFontW(MulDiv(9, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_MODERN, L"ＭＳ ゴシック");
    SendMessageW(_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(_listFont), FALSE);
}

void MainDlg::_grey_unavailable_items(HMENU menu) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            _grey_unavailable_items(sub);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        if (id == 0 || id == static_cast<UINT>(-1)) continue;
        if (!HasCommand(static_cast<int>(id)))
            EnableMenuItem(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED | MF_DISABLED);
    }
}

bool MainDlg::_is_admin() const {
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID group = nullptr;
    if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &group))
        return false;
    BOOL member = FALSE;
    if (!CheckTokenMembership(nullptr, group, &member)) member = FALSE;
    FreeSid(group);
    return member != FALSE;
}

LRESULT MainDlg::OnDestroy(HWND hwnd, UINT, WPARAM, LPARAM) {
    EnableWindow(hwnd, FALSE);
    if (CheckIniReadOnly()) SaveWindowPosition();
    for (auto& callback : _closeCallbacks) callback();
    EventProcedure<long>::FrameInstance().Remove(hwnd, &_messages);
    if (BaseMdiChild::DefaultOwner() == this) BaseMdiChild::SetDefaultOwner(nullptr);
    PostQuitMessage(0);
    return 0;
}

void MainDlg::SaveWindowPosition() {
    const std::wstring path = APP::Options().settingsPath;
    std::wstring message;
    if (!SYSTEM::CheckIniFile(path, message)) {
        MessageBox(L"設定の保存に失敗しました。\n" + message, nullptr, MB_ICONERROR);
        return;
    }
    APP::WindowPoint point;
    point.Save(_hwnd, path);
    if (!message.empty()) MessageBox(message, nullptr, MB_ICONINFORMATION);
}

LRESULT MainDlg::_on_close(HWND hwnd, UINT, WPARAM, LPARAM) {
    DestroyWindow(hwnd);
    return 0;
}

// The frame moved to a monitor of another DPI: it takes the rectangle
// Windows suggests, the toolbar's images are made at the new size, and the
// MDI children that are not maximised keep their place and size in the
// monitor's scale. Tool windows keep their template layout: their dialog
// font scales them.
LRESULT MainDlg::_on_dpi_changed(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
    const int dpi = LOWORD(wParam);
    const int old = _toolbar ? _toolbar->GetDpi() : SYSTEM::kBaseDpi;
    if (_toolbar) _toolbar->SetDpi(dpi);
    if (const auto* suggested = reinterpret_cast<const RECT*>(lParam))
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    ResizeToolbar();
    if (g_mdiClient && old > 0 && old != dpi) {
        for (HWND child = GetWindow(g_mdiClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (IsZoomed(child) || IsIconic(child) || GetWindow(child, GW_OWNER)) continue;
            RECT rc{};
            GetWindowRect(child, &rc);
            MapWindowPoints(nullptr, g_mdiClient, reinterpret_cast<POINT*>(&rc), 2);
            SetWindowPos(child, nullptr, MulDiv(rc.left, dpi, old), MulDiv(rc.top, dpi, old),
                         MulDiv(rc.right - rc.left, dpi, old), MulDiv(rc.bottom - rc.top, dpi, old),
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return 0;
}

LRESULT MainDlg::_on_size(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
    if (_toolbar) _toolbar->Resize();
    RECT client{};
    GetClientRect(hwnd, &client);
    int toolbarHeight = 0;
    if (_toolbar) {
        RECT rc{};
        GetWindowRect(_toolbar->Handle(), &rc);
        toolbarHeight = rc.bottom - rc.top;
    }
    int height = client.bottom - toolbarHeight;
    if (wParam == SIZE_MAXIMIZED) height -= 3;
    if (g_mdiClient) MoveWindow(g_mdiClient, 0, toolbarHeight, client.right, height > 0 ? height : 0, TRUE);
    if (wParam == SIZE_RESTORED && _cascaded) FitCascadedChildren();
    if (g_mdiClient) ShowScrollBar(g_mdiClient, SB_BOTH, FALSE);
    return 0;
}

LRESULT MainDlg::_on_command(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const WORD id = LOWORD(wParam);
    auto it = _commands.find(id);
    if (it == _commands.end()) return DefFrameProcW(hwnd, g_mdiClient, message, wParam, lParam);
    CommandHandler handler = it->second;
    // A handler that fails throws; the frame's procedure shows the failure
    // (a text thrown as it is).
    handler(id, lParam);
    return 0;
}

LRESULT MainDlg::_on_notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header) {
        auto it = _notifications.find(header->code);
        if (it != _notifications.end()) {
            NotifyHandler handler = it->second;
            handler(header);
            return 0;
        }
    }
    return DefFrameProcW(hwnd, g_mdiClient, message, wParam, lParam);
}

LRESULT MainDlg::_on_mdi_menu(HWND, UINT, WPARAM, LPARAM) {
    HWND active = g_mdiClient ? reinterpret_cast<HWND>(SendMessageW(g_mdiClient, WM_MDIGETACTIVE, 0, 0)) : nullptr;
    UpdateResultMenus(APP::ResultWindows().FindByChild(active) != nullptr);
    return 0;
}

LRESULT MainDlg::_on_show_window(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
    if (wParam && !_placed) {
        _placed = true;
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
        PostMessageW(hwnd, kPlacementCheck, 0, 0);
    }
    return DefFrameProcW(hwnd, g_mdiClient, WM_SHOWWINDOW, wParam, 0);
}

LRESULT MainDlg::_on_placement_check(HWND hwnd, UINT, WPARAM, LPARAM) {
    APP::WindowPoint point;
    point.Load(APP::Options().settingsPath);
    point.Validate(hwnd);
    PostMessageW(hwnd, kPlacement, static_cast<WPARAM>(point.style), 0);
    return 0;
}

LRESULT MainDlg::_on_placement(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
    APP::WindowPoint point;
    point.PlaceWindow(hwnd, static_cast<int>(wParam));
    // Tools that start the program (and its tests) wait for this mark: the
    // window is shown and in its place.
    SetPropW(hwnd, MainDlg::ReadyProperty(), reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1)));
    CV_TRACE(L"MainDlg::OnPlacement", L"ready");
    return 0;
}

// ---- MdiOwner --------------------------------------------------------------

void MainDlg::UpdateWindowMenu(UINT) {
    // The children's state settles after the message that called: look at
    // it once it has.
    if (_hwnd) PostMessageW(_hwnd, kWindowMenuRefresh, 0, 0);
}

HMENU MainDlg::_window_menu(int* position) const {
    const int count = GetMenuItemCount(_menu);
    for (int i = 0; i < count; ++i) {
        if (MenuText(_menu, static_cast<UINT>(i)) == WindowMenuText()) {
            if (position) *position = i;
            return GetSubMenu(_menu, i);
        }
    }
    return nullptr;
}

LRESULT MainDlg::_on_window_menu_refresh(HWND hwnd, UINT, WPARAM, LPARAM) {
    int position = kWindowMenuIndex;
    HMENU windowMenu = _window_menu(&position);
    if (!windowMenu || !g_mdiClient) return 0;
    auto set = [windowMenu](int id, bool enable) {
        EnableMenuItem(windowMenu, static_cast<UINT>(id), MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
    };
    HWND active = reinterpret_cast<HWND>(SendMessageW(g_mdiClient, WM_MDIGETACTIVE, 0, 0));
    bool sizable = false;
    for (const auto& [child, flag] : BaseMdiChild::OpenChildren())
        if (child == active) sizable = flag;
    if (active && sizable) {
        const bool zoomed = IsZoomed(active) != FALSE;
        const bool iconic = IsIconic(active) != FALSE;
        set(IDM_MAXIMIZE, !zoomed);
        set(IDM_MINIMIZE, !iconic);
        set(IDM_RESTORE, zoomed || iconic);
    } else {
        set(IDM_MAXIMIZE, false);
        set(IDM_MINIMIZE, false);
        set(IDM_RESTORE, false);
    }
    int children = 0;
    bool anyIconic = false;
    for (HWND child = GetWindow(g_mdiClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetWindow(child, GW_OWNER)) continue;  // icon titles
        ++children;
        if (IsIconic(child)) anyIconic = true;
    }
    set(IDM_ARRANGE_ICONS, anyIconic);
    set(IDM_CASCADE, children > 1);
    set(IDM_NEXT_WINDOW, children > 1);
    set(IDM_CLOSE_CHILD, active != nullptr);
    set(IDM_CLOSE_ALL, children > 0);
    EnableMenuItem(_menu, static_cast<UINT>(position),
                   MF_BYPOSITION | (children > 0 && !_menuBarDisabled ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
    if (_menuBarDisabled) EnableMenuBar(false);
    SendMessageW(hwnd, WM_MDIREFRESHMENU, 0, 0);
    DrawMenuBar(hwnd);
    return 0;
}

void MainDlg::EnableMenuBar(bool enable) {
    const UINT state = enable ? MF_ENABLED : MF_GRAYED | MF_DISABLED;
    if (HMENU system = GetSystemMenu(_hwnd, FALSE)) EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | state);
    int windowPosition = -1;
    _window_menu(&windowPosition);
    const int count = GetMenuItemCount(_menu);
    bool anyChild = false;
    if (g_mdiClient) anyChild = GetWindow(g_mdiClient, GW_CHILD) != nullptr;
    for (int i = 0; i < count; ++i) {
        const UINT id = GetMenuItemID(_menu, i);
        if (id == SC_MAXIMIZE || id == SC_MINIMIZE || id == SC_RESTORE || id == SC_SIZE || id == SC_CLOSE) continue;
        if (_keptMenu && GetSubMenu(_menu, i) == _keptMenu) {
            EnableMenuItem(_menu, static_cast<UINT>(i), MF_BYPOSITION | MF_ENABLED);
            continue;
        }
        if (i == windowPosition) {
            EnableMenuItem(_menu, static_cast<UINT>(i),
                           MF_BYPOSITION | (enable && anyChild ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
            continue;
        }
        EnableMenuItem(_menu, static_cast<UINT>(i), MF_BYPOSITION | state);
    }
    _menuBarDisabled = !enable;
    DrawMenuBar(_hwnd);
}

void MainDlg::SetCascaded(bool cascaded) { _cascaded = cascaded; }
bool MainDlg::IsArranging() const { return _arranging; }
HFONT MainDlg::GetDialogFont() const {
    return _listFont ? _listFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// ---- menu and toolbar state -------------------------------------------------

void MainDlg::_enable_item(int submenu, int id, bool enable) {
    HMENU sub = GetSubMenu(_menu, submenu);
    if (!sub) return;
    // A command without a handler stays grey.
    const bool on = enable && HasCommand(id);
    EnableMenuItem(sub, static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
}

void MainDlg::EnableMenuItems(bool enable, const MenuItemRef* table) {
    for (const MenuItemRef* item = table; item && item->submenu != -1; ++item) _enable_item(item->submenu, item->id, enable);
}

void MainDlg::EnableAll(bool enable) {
    EnableMenuBar(enable);
    if (g_mdiClient)
        for (HWND child = GetWindow(g_mdiClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            EnableWindow(child, enable ? TRUE : FALSE);
    SetWindowPos(_hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

HWND MainDlg::GetActiveResultTitle(std::wstring& title) const {
    if (!g_mdiClient) return nullptr;
    HWND active = reinterpret_cast<HWND>(SendMessageW(g_mdiClient, WM_MDIGETACTIVE, 0, 0));
    if (!active) return nullptr;
    const std::wstring text = SYSTEM::GetWindowTextString(active);
    if (!APP::ResultWindows().Find(text)) return nullptr;
    title = text;
    return active;
}

void MainDlg::_result_states(bool lookAtActive, bool& items, bool& selection, bool& mac) const {
    items = selection = mac = false;
    std::wstring title;
    if (!lookAtActive || !GetActiveResultTitle(title)) return;
    APP::ResultWindow* window = APP::ResultWindows().Find(title);
    if (!window) return;
    items = window->ItemCount() > 0;
    if (items) {
        selection = window->HasSelection();
        mac = window->CanReacquireMac();
    }
}

void MainDlg::UpdateResultMenus(bool lookAtActive) {
    bool items = false, selection = false, mac = false;
    _result_states(lookAtActive, items, selection, mac);
    EnableMenuItems(items, kListItems);
    EnableMenuItems(selection, kSelectionItems);
    EnableMenuItems(mac, kMacItems);
    const bool compare = APP::ResultWindows().Size() > 1;
    _enable_item(1, IDM_COMPARE, compare);
    // While a long operation holds the interface its toolbar stays grey: a
    // list change meanwhile must not enable buttons (UpdateToolbar sets
    // them when the operation ends).
    if (_toolbar && !_menuBarDisabled) {
        HWND tb = _toolbar->Handle();
        auto apply = [this, tb](const std::set<int>& group, bool enable) {
            for (int id : group) APP::EnableButtonGroup(tb, {id}, enable && HasCommand(id));
        };
        apply(APP::ListButtonGroup(), items);
        apply(APP::DetailButtonGroup(), selection);
        apply(APP::MacButtonGroup(), mac);
        apply(APP::CompareButtonGroup(), compare);
    }
}

void MainDlg::UpdateToolbar(bool enable) {
    if (!_toolbar) return;
    HWND tb = _toolbar->Handle();
    for (const auto& button : APP::MainToolbarButtons()) {
        if (button.command < 0) continue;
        const bool on = enable && HasCommand(button.command);
        SendMessageW(tb, TB_ENABLEBUTTON, static_cast<WPARAM>(button.command), MAKELPARAM(on ? TRUE : FALSE, 0));
    }
    if (!enable) return;
    if (!_admin) APP::EnableButtonGroup(tb, {IDT_PACKET_CAPTURE}, false);
    if (!SYSTEM::GetMsgExePath()) APP::EnableButtonGroup(tb, {IDT_SEND_MESSAGE}, false);
    bool items = false, selection = false, mac = false;
    _result_states(true, items, selection, mac);
    auto apply = [this, tb](const std::set<int>& group, bool on) {
        for (int id : group) APP::EnableButtonGroup(tb, {id}, on && HasCommand(id));
    };
    apply(APP::ListButtonGroup(), items);
    apply(APP::DetailButtonGroup(), selection);
    apply(APP::MacButtonGroup(), mac);
    apply(APP::CompareButtonGroup(), APP::ResultWindows().Size() > 1);
}

void MainDlg::ResizeToolbar() {
    if (!_toolbar) return;
    int key = PROFILE::ReadNumber(APP::Options().settingsPath, SETTINGKEY::IconSize);
    if (WINDOW::Toolbar::IconSizeTable().count(key) == 0) key = 0;
    _toolbar->SetIconSize(key);
    _toolbar->Resize();
    RECT client{}, rc{};
    GetClientRect(_hwnd, &client);
    GetWindowRect(_toolbar->Handle(), &rc);
    const int height = rc.bottom - rc.top;
    if (g_mdiClient) MoveWindow(g_mdiClient, 0, height, client.right, client.bottom - height, TRUE);
    if (_packet && _packet->Toolbar()) _packet->ChangeIconSize(key);
}

int MainDlg::WindowMenuPosition(HWND child) {
    return MdiChildTitleTable().count(SYSTEM::GetWindowTextString(child)) ? 4 : 3;
}

void MainDlg::RemoveResultWindow(const std::wstring& title) {
    if (!_results.Remove(title)) return;
    UpdateResultMenus(true);
}

// ---- the hook -----------------------------------------------------------------

bool MainDlg::IsDialogClass(const std::wstring& className) { return className == L"#32770"; }

LRESULT CALLBACK MainDlg::CallWndProcHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (message->message == WM_MOUSEACTIVATE) {
            if (IsDialogClass(SYSTEM::GetClassNameString(message->hwnd))) {
                HWND parent = GetParent(message->hwnd);
                if (parent && (GetWindowLongPtrW(parent, GWL_EXSTYLE) & WS_EX_MDICHILD))
                    SendMessageW(parent, WM_SETFOCUS, 0, 0);
            }
        } else if (message->message == WM_COMMAND && message->lParam) {
            if (GetWindowLongPtrW(message->hwnd, GWL_EXSTYLE) & WS_EX_MDICHILD) {
                HWND control = reinterpret_cast<HWND>(message->lParam);
                if (HWND dialog = GetParent(control); dialog && dialog != message->hwnd)
                    SendMessageW(dialog, WM_COMMAND, message->wParam, message->lParam);
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// ---- arrangement -----------------------------------------------------------------

void MainDlg::FitCascadedChildren() {
    if (!g_mdiClient) return;
    std::vector<HWND> children;
    for (HWND child = GetWindow(g_mdiClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (!GetWindow(child, GW_OWNER) && !IsIconic(child)) children.insert(children.begin(), child);
    if (children.empty()) return;
    _arranging = true;
    SYSTEM::ScopeExit done([this] { _arranging = false; });
    auto positionOf = [](HWND child) {
        RECT rc{};
        GetWindowRect(child, &rc);
        POINT pt{rc.left, rc.top};
        ScreenToClient(GetParent(child), &pt);
        return pt;
    };
    const POINT first = positionOf(children[0]);
    POINT step{0, 0};
    if (children.size() > 1) {
        const POINT second = positionOf(children[1]);
        step = POINT{second.x - first.x, second.y - first.y};
    }
    HWND parent = GetParent(_hwnd) ? GetParent(_hwnd) : _hwnd;
    SendMessageW(parent, WM_SETREDRAW, FALSE, 0);
    RECT client{};
    GetClientRect(g_mdiClient, &client);
    const int n = static_cast<int>(children.size());
    for (HWND child : children) {
        RECT rc{};
        GetWindowRect(child, &rc);
        int width = rc.right - rc.left, height = rc.bottom - rc.top;
        if (GetWindowLongPtrW(child, GWL_STYLE) & WS_MAXIMIZEBOX) {
            width = client.right - std::abs(step.x) * (n - 1);
            height = client.bottom - std::abs(step.y) * (n - 1);
        }
        SetWindowPos(child, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SendMessageW(parent, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}
