#include "app/MainToolbar.h"

#include <commctrl.h>

#include "foundation/ShellUtil.h"
#include "foundation/window/WindowUtil.h"
#include "resources/resource_ids.h"
#include "settings/SettingKeys.h"

namespace APP {

const std::vector<WINDOW::ToolbarButton>& MainToolbarButtons() {
    static const std::vector<WINDOW::ToolbarButton> buttons = {
        {IDT_LOAD_SETTINGS, IDI_LOAD_SETTINGS, L"設定を読込"},
        {IDT_SAVE_SETTINGS, IDI_SAVE_SETTINGS, L"設定を保存"},
        {-1, 6, L""},
        {IDT_SEARCH_SETTINGS, IDI_SEARCH_SETTINGS, L"検索設定"},
        {IDT_LOAD_LIST, IDI_LOAD_LIST, L"一覧の読込"},
        {IDT_SAVE_LIST, IDI_SAVE_LIST, L"一覧の保存"},
        {IDT_COMPARE, IDI_COMPARE, L"比較"},
        {IDT_HOST_DETAIL, IDI_HOST_DETAIL, L"ホスト詳細表示"},
        {IDT_MAC_REACQUIRE, IDI_MAC_REACQUIRE, L"MACアドレス再取得"},
        {IDT_MAC_LIST_UPDATE, IDI_MAC_LIST_UPDATE, L"MACリスト更新"},
        {IDT_BROWSER, IDI_BROWSER, L"ブラウザに表示"},
        {IDT_ADDRESS_FORM, IDI_ADDRESS_FORM, L"IPアドレス表示変換"},
        {-1, 6, L""},
        {IDT_RANGE_CALC, IDI_RANGE_CALC, L"IPアドレス範囲計算"},
        {IDT_BULK_CONVERT, IDI_BULK_CONVERT, L"IPアドレス一括変換"},
        {IDT_PORT_SCAN, IDI_PORT_SCAN, L"ポートスキャン"},
        {IDT_PACKET_CAPTURE, IDI_PACKET_CAPTURE, L"パケットキャプチャ"},
        {IDT_COMMAND, IDI_COMMAND, L"コマンド実行"},
        {IDT_SEND_MESSAGE, IDI_SEND_MESSAGE, L"メッセージ送信"},
        {-1, 6, L""},
        {IDT_OTHER_SETTINGS, IDI_OTHER_SETTINGS, L"その他の設定"},
        {IDT_LOG_MODE, IDI_LOG_MODE, L"ログモード起動時の設定"},
        {IDT_ABOUT, IDI_ABOUT, L"バージョン情報"},
    };
    return buttons;
}

const std::set<int>& ListButtonGroup() {
    static const std::set<int> ids = {IDT_SAVE_LIST, IDT_BROWSER, IDT_ADDRESS_FORM};
    return ids;
}
const std::set<int>& DetailButtonGroup() {
    static const std::set<int> ids = {IDT_HOST_DETAIL};
    return ids;
}
const std::set<int>& MacButtonGroup() {
    static const std::set<int> ids = {IDT_MAC_REACQUIRE};
    return ids;
}
const std::set<int>& CompareButtonGroup() {
    static const std::set<int> ids = {IDT_COMPARE};
    return ids;
}

void EnableButtonGroup(HWND toolbar, const std::set<int>& group, bool enable) {
    for (int id : group) SendMessageW(toolbar, TB_ENABLEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(enable ? TRUE : FALSE, 0));
}

ViewerPrograms& Viewers() {
    static ViewerPrograms programs;
    return programs;
}

void LoadViewerPrograms(const std::wstring& settingsPath) {
    struct Row {
        SETTINGKEY::Name name;
        std::wstring* target;
        const wchar_t* association;
    };
    ViewerPrograms& programs = Viewers();
    const Row rows[] = {{SETTINGKEY::Browser, &programs.browser, L"http"},
                        {SETTINGKEY::Editor, &programs.editor, L".txt"}};
    for (const Row& row : rows) {
        wchar_t buffer[261] = {};
        GetPrivateProfileStringW(row.name.section, row.name.key, SETTINGKEY::FileDefault(row.name).c_str(), buffer, 261,
                                 settingsPath.c_str());
        *row.target = buffer;
        if (row.target->empty()) *row.target = SYSTEM::GetAssocProgram(row.association).substr(0, 260);
    }
    SYSTEM::SetEditorPath(programs.editor);
}

}  // namespace APP

namespace SYSTEM {

std::wstring SystemDirectoryPath(const std::wstring& relative) {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    std::wstring path = folder;
    if (relative.empty() || relative[0] != L'\\') path += L"\\";
    path += relative;
    if (path.size() > MAX_PATH - 1) path.resize(MAX_PATH - 1);
    return path;
}

}  // namespace SYSTEM
