#include "app/ResultDatabase.h"

#include "foundation/SqliteDb.h"
#include "foundation/Trace.h"
#include "results/ResultSchema.h"
#include "tools/cmd/CmdTables.h"

namespace APP {

std::wstring ResultDatabasePath(const StartupOptions& options) {
    if (!options.debug) return L"";
    const size_t slash = options.tracePath.find_last_of(L'\\');
    const std::wstring folder =
        slash == std::wstring::npos ? options.programFolder : options.tracePath.substr(0, slash);
    return folder + L"\\corvale.db";
}

bool OpenResultDatabase(const StartupOptions& options, std::wstring& message) {
    try {
        SYSTEM::SqliteDb* db = SYSTEM::SqliteDb::Instance(ResultDatabasePath(options));
        std::wstring tablesError;
        if (db->IsReady() && RESULTLIST::CreateResultSchema() && CMD::CreateCmdTables(*db, tablesError)) return true;
        message = options.unattended ? std::wstring(L"データベースの初期化に失敗したため、処理を中止しました。")
                                     : db->GetError();
        if (message.empty()) message = L"データベースの初期化に失敗したため、処理を中止しました。";
    } catch (const wchar_t* text) {
        message = text ? text : L"データベースの初期化に失敗したため、処理を中止しました。";
    }
    return false;
}

}  // namespace APP
