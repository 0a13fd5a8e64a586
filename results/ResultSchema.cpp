#include "results/ResultSchema.h"

#include "foundation/SqliteDb.h"
#include "foundation/Trace.h"

namespace RESULTLIST {

const std::vector<std::wstring>& ResultSchemaStatements() {
    static const std::vector<std::wstring> statements = [] {
        std::vector<std::wstring> list;
        list.push_back(L"DROP TABLE IF EXISTS search_result");
        std::wstring create = L"CREATE TABLE search_result (";
        create += L" handle INT NOT NULL ";
        create += L",lparam INT NOT NULL ";
        create += L",state INT DEFAULT 0 ";
        create += L",ipv4_sort INT DEFAULT 0 ";
        create += L",ipv6_sort TEXT DEFAULT '' ";
        create += L",restime_sort INT DEFAULT 0 ";
        for (const wchar_t* column : {L"ipv4", L"host", L"ipv6", L"mac", L"user", L"vendor", L"os", L"ie", L"dc",
                                      L"mastbrows", L"virtual", L"icmp", L"domain", L"htype", L"comment", L"date"}) {
            create += L",";
            create += column;
            create += L" TEXT DEFAULT '' ";
        }
        create += L",resno INT DEFAULT '' ";
        create += L",restime TEXT DEFAULT '' ";
        create += L",PRIMARY KEY( handle ,lparam ) )";
        list.push_back(create);
        for (const wchar_t* column : {L"ipv4", L"ipv4_sort", L"ipv6", L"ipv6_sort", L"host", L"mac", L"resno"}) {
            list.push_back(std::wstring(L"DROP INDEX IF EXISTS result_i_") + column);
            list.push_back(std::wstring(L"CREATE INDEX result_i_") + column + L" ON search_result( " + column + L" )");
        }
        list.push_back(L"DROP TABLE IF EXISTS search_state");
        list.push_back(
            L"CREATE TABLE search_state ( handle INT NOT NULL ,lparam INT NOT NULL ,src_handle INT,src_lparam "
            L"INT,state INT,PRIMARY KEY( handle ,lparam ) )");
        list.push_back(L"DROP INDEX IF EXISTS state_i_src_handle");
        list.push_back(L"CREATE INDEX state_i_src_handle ON search_state( src_handle )");
        list.push_back(L"DROP INDEX IF EXISTS state_i_src_lparam");
        list.push_back(L"CREATE INDEX state_i_src_lparam ON search_state( src_lparam )");
        return list;
    }();
    return statements;
}

bool CreateResultSchema() {
    SYSTEM::SqliteDb* db = SYSTEM::SqliteDb::Instance(L"");
    for (const auto& sql : ResultSchemaStatements()) {
        if (!db->Execute(sql)) {
            CV_TRACE(L"CreateResultSchema", db->GetError() + L" " + db->GetDetail() + L" " + sql);
            return false;
        }
    }
    return true;
}

}  // namespace RESULTLIST
