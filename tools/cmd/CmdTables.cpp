#include "tools/cmd/CmdTables.h"

#include <stdexcept>

#include "foundation/ScopeExit.h"
#include "foundation/Trace.h"

namespace CMD {

namespace {

using Rows = std::vector<std::vector<std::wstring>>;

Rows CommandRows() {
    auto row = [](const wchar_t* id, const wchar_t* name, const wchar_t* comment) {
        return std::vector<std::wstring>{id, name, name, comment};
    };
    return {
        row(L"01", L"ARP", L"address resolution protocol の表示を行います。"),
        row(L"02", L"IPCONFIG", L"TCP/IP ネットワークの構成値を表示します。"),
        row(L"03", L"NBTSTAT", L"プロトコルの統計情報と、TCP/IP上のNetBIOSを使うTCP/IP接続を表示します。"),
        row(L"04", L"NETSTAT", L"プロトコルの統計情報と、TCP/IPネットワーク接続を表示します。"),
        row(L"05", L"NSLOOKUP", L"DNSネームサーバからの情報を表示します。"),
        row(L"06", L"PATHPING", L"pingとtracert両方の機能を持つルートトレーシングツールです。"),
        row(L"07", L"PING", L"ホストへの接続を検査します。"),
        row(L"08", L"ROUTE", L"ネットワークルーティングテーブルを表示します。"),
        row(L"09", L"TRACERT", L"指定したIPアドレスまでのルートをたどります。"),
        row(L"10", L"WHOIS", L"ドメイン情報等を検索します。"),
        row(L"11", L"GETMAC", L"指定したホストのMACアドレスを表示します。"),
        row(L"12", L"HOSTNAME", L"使用中マシンのホスト名を表示します。"),
        row(L"13", L"NET", L"ネットワーク関係の設定や、現在の状態を表示します。"),
        row(L"14", L"NETSH", L"ネットワークの設定情報の表示や設定を行ないます。"),
    };
}

// {act_id, display, command, direct}
struct Action {
    const wchar_t* id;
    const wchar_t* display;
    const wchar_t* command;
    const wchar_t* direct = L"1";
};

Rows ActionRows() {
    const std::vector<std::pair<const wchar_t*, std::vector<Action>>> commands = {
        {L"01", {{L"01", L"一覧を表示", L"-a"}, {L"02", L"削除", L"-d", L"0"}, {L"03", L"静的エントリの追加", L"-s"},
                 {L"04", L"引数直接指定", L""}}},
        {L"02", {{L"01", L"情報を表示", L""}, {L"02", L"詳細情報を表示", L"/all"},
                 {L"03", L"接続を最新の情報に更新", L"/renew"}, {L"04", L"接続の解放", L"/release"},
                 {L"05", L"コンパーネント情報", L"/allcompartments", L"0"}, {L"06", L"引数直接指定", L""}}},
        {L"03", {{L"01", L"ホスト名より名前テーブルの一覧を表示", L"-a", L"0"},
                 {L"02", L"IPアドレスより名前テーブルの一覧を表示", L"-A", L"0"},
                 {L"03", L"NBT のキャッシュの一覧", L"-c", L"0"},
                 {L"04", L"ローカルのNetBIOS名の一覧", L"-n", L"0"},
                 {L"05", L"NetBIOS 名の解決と登録の統計", L"-r", L"0"},
                 {L"06", L"セッションテーブルの一覧表示(IPアドレス)", L"-S", L"0"},
                 {L"07", L"セッションテーブルの一覧表示(NetBIOS名)", L"-s", L"0"},
                 {L"08", L"名前解放パケットを WINS に送信", L"-rr", L"0"}, {L"09", L"引数直接指定", L""}}},
        {L"04", {{L"01", L"アクティブな接続情報", L""}, {L"02", L"全ての接続情報", L"-A"},
                 {L"03", L"外部アドレスの完全修飾ドメイン名を表示", L"-f"},
                 {L"04", L"アドレスとポート番号を数値形式で表示", L"-n"}, {L"05", L"所有するプロセスIDを表示", L"-o"},
                 {L"06", L"プロトコル毎の統計を表示", L"-s"}, {L"07", L"ルーティングテーブルを表示", L"-r"},
                 {L"08", L"プロトコルの接続を表示", L"-t"}, {L"09", L"引数直接指定", L""}}},
        {L"05", {{L"01", L"ホストの検索", L"", L"0"}}},
        {L"06", {{L"01", L"", L""}}},
        {L"07", {{L"01", L"", L""}}},
        {L"08", {{L"01", L"ルートの印刷", L"PRINT"}, {L"02", L"ルートを追加", L"ADD"}, {L"03", L"ルートを削除", L"DELETE"},
                 {L"04", L"ルートを変更", L"CHANGE"}, {L"05", L"引数直接指定", L""}}},
        {L"09", {{L"01", L"", L""}}},
        {L"10", {{L"01", L"", L"", L"0"}}},
        {L"11", {{L"01", L"MACアドレスの一覧を表示", L""}, {L"02", L"MACアドレスの詳細一覧を表示", L"-v"},
                 {L"03", L"指定ホストのMACアドレス情報", L""}, {L"04", L"指定ホストMACアドレスの詳細情報表示", L"-v"},
                 {L"05", L"引数直接指定", L""}}},
        {L"12", {{L"01", L"HOST名の表示", L"", L"0"}}},
        {L"13", {{L"01", L"ユーザー・アカウントの設定", L"ACCOUNTS"},
                 {L"02", L"コンピュータのドメインへの登録／解除", L"COMPUTER"},
                 {L"03", L"サービスに関する情報の表示／設定", L"CONFIG"},
                 {L"04", L"サービスの再開", L"CONTINUE", L"0"},
                 {L"05", L"使用されているファイルの一覧", L"FILE"},
                 {L"06", L"グループ・アカウントに関する情報", L"GROUP"},
                 {L"07", L"ローカル・グループ・アカウントに関する情報", L"LOCALGROUP"},
                 {L"08", L"サービスの一時停止", L"PAUSE", L"0"},
                 {L"09", L"接続しているクライアントの一覧", L"SESSION", L"0"},
                 {L"10", L"共有リソースの公開／公開停止", L"SHARE"},
                 {L"11", L"サービスの表示／開始", L"START", L"0"},
                 {L"12", L"ネットワーク・プロトコルやリソースの公開", L"STATISTICS"},
                 {L"13", L"サービスの停止", L"STOP", L"0"},
                 {L"14", L"時間情報の表示や外部との同期", L"TIME"},
                 {L"15", L"共有リソースの使用／解除", L"USE"},
                 {L"16", L"ユーザー・アカウントに関する情報", L"USER"},
                 {L"17", L"共有リソースの一覧", L"VIEW"},
                 {L"18", L"引数直接指定", L""}}},
        {L"14", {{L"01", L"構成エントリを追加", L"add"},
                 {L"02", L"Windowsファイアウォールの設定", L"advfirewal"},
                 {L"03", L"アダプタの構成", L"bridge"},
                 {L"04", L"構成エントリを削除", L"delete"},
                 {L"05", L"DHCPクライアントの構成", L"dhcpclient"},
                 {L"06", L"構成スクリプトを表示", L"dump"},
                 {L"07", L"スクリプトファイルを実行", L"exec"},
                 {L"08", L"Windowsファイアウォールの設定( 旧 )", L"firewall"},
                 {L"09", L"HTTPの構成", L"http"},
                 {L"10", L"ネットワークインターフェースの構成", L"interface"},
                 {L"11", L"インターネットプロトコルセキュリティの構成", L"ipsec"},
                 {L"12", L"有線LANの構成", L"lan"},
                 {L"13", L"NAPクライアントの構成", L"nap"},
                 {L"14", L"Network Input Outputの構成", L"netio"},
                 {L"15", L"Peer to Peerの構成", L"p2p"},
                 {L"16", L"リモートアクセスサーバの構成", L"ras"},
                 {L"17", L"リモートプロシージャコールの構成", L"rpc"},
                 {L"18", L"構成の設定を更新", L"set"},
                 {L"19", L"情報を表示", L"show"},
                 {L"20", L"Windows Connect Nowの構成", L"wcn"},
                 {L"21", L"WinHTTPのプロキシとトレースの構成", L"winhttp"},
                 {L"22", L"Windows Socketsの構成", L"winsock"},
                 {L"23", L"無線LANの構成", L"wlan"},
                 {L"24", L"引数直接指定", L""}}},
    };
    Rows rows;
    for (const auto& [command, actions] : commands)
        for (const Action& a : actions) rows.push_back({command, a.id, a.display, a.command, a.direct});
    return rows;
}

Rows ParamRows() {
    Rows rows;
    // ctl_type "1": typed into an edit box; "0": chosen from a list.
    auto edit = [&rows](const wchar_t* cmd, const wchar_t* act, const wchar_t* type, const wchar_t* label,
                        bool optional = false) {
        rows.push_back({cmd, act, type, L"1", label, optional ? L"1" : L"0"});
    };
    auto list = [&rows](const wchar_t* cmd, const wchar_t* act, const wchar_t* type, const wchar_t* label) {
        rows.push_back({cmd, act, type, L"0", label, L"0"});
    };
    const wchar_t* interval = L"再表示間隔( 秒 )";
    // ARP
    edit(L"01", L"01", L"1", L"インターネットアドレス", true);
    list(L"01", L"01", L"2", L"詳細表示");
    edit(L"01", L"02", L"1", L"インターネットアドレス");
    edit(L"01", L"03", L"1", L"インターネットアドレス");
    edit(L"01", L"03", L"2", L"物理アドレス");
    // IPCONFIG
    list(L"02", L"03", L"1", L"IP形式 ");
    edit(L"02", L"03", L"2", L"LANアダプタ名", true);
    list(L"02", L"04", L"1", L"IP形式");
    edit(L"02", L"04", L"2", L"LANアダプタ名", true);
    // NBTSTAT
    edit(L"03", L"01", L"1", L"ホスト名");
    edit(L"03", L"01", L"2", interval);
    edit(L"03", L"02", L"1", L"IPアドレス");
    edit(L"03", L"02", L"2", interval);
    for (const wchar_t* act : {L"03", L"04", L"05", L"06", L"07", L"08"}) edit(L"03", act, L"2", interval);
    // NETSTAT
    for (const wchar_t* act : {L"01", L"02", L"03", L"04", L"05", L"06", L"07", L"08"}) {
        list(L"04", act, L"1", L"プロトコル");
        edit(L"04", act, L"2", interval, true);
    }
    // NSLOOKUP, PATHPING, PING
    edit(L"05", L"01", L"1", L"ホスト名");
    edit(L"05", L"01", L"2", L"サーバ名", true);
    edit(L"06", L"01", L"1", L"IPアドレス( ホスト名 )");
    edit(L"06", L"01", L"2", L"検査回数", true);
    edit(L"07", L"01", L"1", L"IPアドレス( ホスト名 )");
    edit(L"07", L"01", L"2", L"検査回数", true);
    // ROUTE
    edit(L"08", L"01", L"1", L"ホスト名", true);
    for (const wchar_t* act : {L"02", L"03", L"04"}) edit(L"08", act, L"1", L"ホスト名");
    // TRACERT, WHOIS
    edit(L"09", L"01", L"1", L"最大ホップ数", true);
    edit(L"09", L"01", L"2", L"IPアドレス( ホスト名 )");
    edit(L"10", L"01", L"1", L"検索キーワード");
    // GETMAC
    for (const wchar_t* act : {L"01", L"02", L"03", L"04"}) list(L"11", act, L"1", L"出力形式");
    edit(L"11", L"03", L"2", L"ホスト名");
    edit(L"11", L"04", L"2", L"ホスト名");
    // NET
    edit(L"13", L"02", L"1", L"コンピュータ名");
    list(L"13", L"02", L"2", L"動作");
    list(L"13", L"03", L"1", L"サービス");
    edit(L"13", L"04", L"1", L"サービス");
    edit(L"13", L"05", L"1", L"ID");
    list(L"13", L"05", L"2", L"動作");
    edit(L"13", L"08", L"1", L"サービス");
    edit(L"13", L"09", L"1", L"コンピュータ名");
    list(L"13", L"09", L"2", L"動作");
    edit(L"13", L"11", L"1", L"サービス");
    list(L"13", L"12", L"1", L"サービス");
    edit(L"13", L"13", L"1", L"サービス");
    // NETSH
    for (const wchar_t* act : {L"02", L"10", L"11", L"13", L"15", L"16", L"17"}) list(L"14", act, L"1", L"サブコンテキスト");
    return rows;
}

Rows DetailRows() {
    Rows rows;
    auto choices = [&rows](const wchar_t* cmd, const wchar_t* act, const wchar_t* type,
                           std::vector<std::pair<std::wstring, std::wstring>> entries) {
        int n = 1;
        for (const auto& [display, command] : entries) {
            wchar_t id[8] = {};
            swprintf(id, 8, L"%02d", n++);
            rows.push_back({cmd, act, type, id, display, command});
        }
    };
    // A typed parameter's prefix: one row with an empty display.
    auto prefix = [&rows](const wchar_t* cmd, const wchar_t* act, const wchar_t* type, const wchar_t* text) {
        rows.push_back({cmd, act, type, L"01", L"", text});
    };
    // NETSH sub-contexts whose command text is their display text.
    auto same = [](std::initializer_list<const wchar_t*> names) {
        std::vector<std::pair<std::wstring, std::wstring>> entries{{L"なし", L""}};
        for (const wchar_t* name : names) entries.emplace_back(name, name);
        return entries;
    };
    choices(L"01", L"01", L"2", {{L"なし", L""}, {L"あり", L"-v"}});
    choices(L"02", L"03", L"1", {{L"IPv4", L""}, {L"IPv6", L"6"}});
    choices(L"02", L"04", L"1", {{L"IPv4", L""}, {L"IPv6", L"6"}});
    choices(L"04", L"01", L"1",
            {{L"指定なし", L""}, {L"TCP", L"-p TCP"}, {L"UDP", L"-p UDP"}, {L"TCPv6", L"-p TCPv6"}, {L"UDPv6", L"-p UDPv6"}});
    prefix(L"06", L"01", L"2", L"-h");
    prefix(L"07", L"01", L"2", L"-n");
    prefix(L"09", L"01", L"1", L"-h");
    prefix(L"10", L"01", L"1", L"-h");
    for (const wchar_t* act : {L"01", L"02", L"03", L"04"})
        choices(L"11", act, L"1", {{L"TABLE", L"/FO table"}, {L"LIST", L"/FO list"}, {L"CSV", L"/FO csv"}});
    prefix(L"11", L"03", L"2", L"/S");
    prefix(L"11", L"04", L"2", L"/S");
    prefix(L"13", L"02", L"1", L"\\\\");
    choices(L"13", L"02", L"2", {{L"登録", L"/ADD"}, {L"解除", L"/DEL"}});
    choices(L"13", L"03", L"1", {{L"指定なし", L""}, {L"サーバ", L"SERVER"}, {L"ワークステーション", L"WORKSTATION"}});
    choices(L"13", L"05", L"2", {{L"表示\t", L""}, {L"終了", L"/CLOSE"}});
    prefix(L"13", L"09", L"1", L"\\\\");
    choices(L"13", L"09", L"2", {{L"表示", L""}, {L"終了", L"/DELETE"}});
    choices(L"13", L"12", L"1", {{L"指定なし", L""}, {L"サーバ", L"SERVER"}, {L"ワークステーション", L"WORKSTATION"}});
    choices(L"14", L"02", L"1", same({L"consec", L"mainmode", L"monitor"}));
    choices(L"14", L"10", L"1",
            {{L"なし", L""}, {L"6to4", L"6to4"}, {L"httpstunnel", L"httpstunnel"}, {L"IPv4", L"ipv4"},
             {L"IPv6", L"ipv6"}, {L"isatap", L"isatap"}, {L"portproxy", L"portproxy"}, {L"TCP", L"tcp"},
             {L"teredo", L"teredo"}});
    choices(L"14", L"11", L"1", same({L"dynamic", L"static"}));
    choices(L"14", L"13", L"1", same({L"client", L"hra"}));
    choices(L"14", L"15", L"1", same({L"collab", L"group", L"idmgr", L"pnrp"}));
    choices(L"14", L"16", L"1",
            {{L"なし", L""}, {L"aaaa", L"aaaa"}, {L"diagnostics", L"diagnostics"}, {L"ip", L"ip"}, {L"IPv6", L"ipv6"}});
    choices(L"14", L"17", L"1", same({L"filter"}));
    return rows;
}

const std::vector<CmdTable>& Tables() {
    static const std::vector<CmdTable> tables = {
        {L"cmd_command", {L"cmd_id", L"display", L"command", L"comment"}, CommandRows()},
        {L"cmd_action", {L"cmd_id", L"act_id", L"display", L"command", L"direct"}, ActionRows()},
        {L"cmd_param", {L"cmd_id", L"act_id", L"prm_type", L"ctl_type", L"comment", L"ommit"}, ParamRows()},
        {L"cmd_detail", {L"cmd_id", L"act_id", L"prm_type", L"prm_id", L"display", L"command"}, DetailRows()},
    };
    return tables;
}

// Used where no database text explains a failure.
constexpr const wchar_t* kInvalidTable = L"テーブルの作成失敗：不正なテーブル指定。";
constexpr const wchar_t* kDatabaseError = L"テーブルの作成失敗：DB処理エラー。";

}  // namespace

const CmdTable& GetCmdTable(int index) {
    if (index < 0 || index >= CMD_TABLE_COUNT) throw std::out_of_range("command table index");
    return Tables()[static_cast<size_t>(index)];
}

const std::map<int, std::map<int, std::wstring>>& CmdColumnMaps() {
    static const std::map<int, std::map<int, std::wstring>> maps = [] {
        std::map<int, std::map<int, std::wstring>> result;
        for (int t = 0; t < CMD_TABLE_COUNT; ++t) {
            const auto& columns = Tables()[static_cast<size_t>(t)].columns;
            for (size_t c = 0; c < columns.size(); ++c) result[t][static_cast<int>(c)] = columns[c];
        }
        return result;
    }();
    return maps;
}

const std::wstring& CmdTableDefinition(int index) {
    static const std::vector<std::wstring> definitions = {
        L"CREATE TABLE cmd_command ( cmd_id TEXT NOT NULL ,display TEXT ,command TEXT ,comment TEXT ,PRIMARY KEY( "
        L"cmd_id ) )",
        L"CREATE TABLE cmd_action ( cmd_id TEXT NOT NULL ,act_id TEXT NOT NULL ,display TEXT ,command TEXT "
        L",direct\tTEXT ,PRIMARY KEY( cmd_id ,act_id ) )",
        L"CREATE TABLE cmd_param ( cmd_id TEXT NOT NULL ,act_id TEXT NOT NULL ,prm_type TEXT NOT NULL ,ctl_type TEXT "
        L"NOT NULL ,comment TEXT ,ommit\tTEXT NOT NULL ,PRIMARY KEY( cmd_id ,act_id ,prm_type ) )",
        L"CREATE TABLE cmd_detail ( cmd_id TEXT NOT NULL ,act_id TEXT NOT NULL ,prm_type TEXT NOT NULL ,prm_id TEXT NOT "
        L"NULL ,display TEXT ,command TEXT ,PRIMARY KEY( cmd_id ,act_id ,prm_type ,prm_id ) )",
    };
    if (index < 0 || index >= CMD_TABLE_COUNT) throw std::out_of_range("command table index");
    return definitions[static_cast<size_t>(index)];
}

std::wstring CmdInsertStatement(int index) {
    const CmdTable& table = GetCmdTable(index);
    // The columns by name, as a name-keyed map orders them.
    std::map<std::wstring, int> byName;
    for (const auto& [column, name] : CmdColumnMaps().at(index)) byName[name] = column;
    std::wstring names, marks;
    for (const auto& [name, column] : byName) {
        names += (names.empty() ? L"" : L",") + name;
        marks += marks.empty() ? L"?" : L",?";
    }
    return std::wstring(L"INSERT INTO ") + table.name + L" ( " + names + L" ) VALUES ( " + marks + L" )";
}

bool CreateCmdTables(SYSTEM::SqliteDb& db, std::wstring& error) {
    error.clear();
    if (!db.Begin()) {
        error = db.GetError();
        SYSTEM::ApplyDefaultTracePath();
        SYSTEM::WriteDebugLog(kDatabaseError);
        return false;
    }
    bool ok = true;
    for (int index = 0; ok && index < CMD_TABLE_COUNT; ++index) {
        const CmdTable& table = GetCmdTable(index);
        ok = db.Execute(std::wstring(L"DROP TABLE IF EXISTS ") + table.name) && db.Execute(CmdTableDefinition(index));
        if (!ok) break;
        auto insert = db.Prepare(CmdInsertStatement(index));
        if (!insert) {
            ok = false;
            break;
        }
        std::map<std::wstring, int> byName;
        for (const auto& [column, name] : CmdColumnMaps().at(index)) byName[name] = column;
        std::vector<SYSTEM::SqlValue> values;
        for (const auto& row : table.rows) {
            values.clear();
            for (const auto& [name, column] : byName) values.emplace_back(row[static_cast<size_t>(column)]);
            if (!insert->Run(values)) {
                ok = false;
                break;
            }
        }
    }
    if (ok && db.Commit()) return true;
    error = db.GetError();
    const std::wstring detail = db.GetDetail();
    if (db.InTransaction()) {
        db.Rollback();
        if (db.InTransaction()) db.End();
    }
    SYSTEM::ApplyDefaultTracePath();
    SYSTEM::WriteDebugLog(kDatabaseError);
    CV_TRACE(L"CMD::CreateCmdTables", error + L" " + detail);
    if (error.empty()) error = kDatabaseError;
    return false;
}

bool CreateCmdTables() {
    std::wstring error;
    return CreateCmdTables(*SYSTEM::SqliteDb::Instance(L""), error);
}

bool CmdTablesReady(SYSTEM::SqliteDb& db) {
    for (int index = 0; index < CMD_TABLE_COUNT; ++index) {
        const CmdTable& table = GetCmdTable(index);
        SYSTEM::SqliteDb::ResultSet result;
        if (!db.Query(std::wstring(L"SELECT COUNT(*) FROM ") + table.name, result)) return false;
        std::vector<std::wstring> row;
        if (!result.Next(row) || row.empty() || row[0] != std::to_wstring(table.rows.size())) return false;
    }
    return true;
}

bool QueryCmdTable(SYSTEM::SqliteDb& db, int index, const std::wstring& clause, const std::vector<std::wstring>& values,
                   CmdRows& rows) {
    rows.clear();
    if (index < 0 || index >= CMD_TABLE_COUNT) {
        CV_TRACE(L"CMD::QueryCmdTable", kInvalidTable);
        return false;
    }
    std::wstring sql = std::wstring(L"SELECT * FROM ") + GetCmdTable(index).name;
    if (!clause.empty()) sql += L" " + clause;
    std::vector<SYSTEM::SqlValue> bound(values.begin(), values.end());
    SYSTEM::SqliteDb::ResultSet result;
    if (!db.Query(sql, bound, result)) {
        CV_TRACE(L"CMD::QueryCmdTable", db.GetError() + L" " + db.GetDetail() + L" " + sql);
        return false;
    }
    CmdRow row;
    while (result.Next(row)) rows.push_back(row);
    return true;
}

const std::vector<std::wstring>& CommandNames() {
    static const std::vector<std::wstring> names = [] {
        std::vector<std::wstring> list;
        for (const auto& row : GetCmdTable(CMD_COMMAND).rows) list.push_back(row[2]);
        return list;
    }();
    return names;
}

}  // namespace CMD
