#include "settings/pages/DisplaySettingsStore.h"

#include <windows.h>

#include "foundation/Trace.h"
#include "settings/IniFile.h"
#include "settings/SelConf.h"

namespace SYSTEM {

bool StoreDisplaySettings(SelConf& conf, const MessageBoxFn& messageBox) {
    conf.IsDispTemp()->Value() = true;
    if (conf.NeedsSearch()->Value()) return false;

    const wchar_t* question = nullptr;
    if (conf.IsDispOverwriting()->Value())
        question = L"登録済みの設定名称です。\n上書きしますか？";
    else if (conf.IsDispDeleting()->Value())
        question = L"表示設定を削除します。\nよろしいですか？";
    if (question && messageBox(question, L"Corvale5", MB_YESNO | MB_ICONQUESTION) != IDYES) return true;

    CV_TRACE(L"SYSTEM::StoreDisplaySettings", L"Save display settings.");
    IniFile ini;
    WritePrivateProfileSectionW(L"ListViewOrder", L"\0", ini.path.c_str());
    conf.IsDispTemp()->Value() = false;
    auto tree = std::make_shared<ObjectVar>();
    conf.ListViewOrder()->Save(tree);
    SaveObjectVarToIni(ini.path, tree, GetSelConfDefaultText);
    messageBox(conf.IsDispDeleting()->Value() ? L"表示設定を削除しました。" : L"表示設定を保存しました。", L"Corvale5",
               MB_ICONINFORMATION);
    return true;
}

}  // namespace SYSTEM
