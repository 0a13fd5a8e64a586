#include "settings/DisplayItems.h"

#include <windows.h>


namespace {

std::function<bool()>& AdminTest() {
    static std::function<bool()> test;
    return test;
}

bool IsAdmin() { return SYSTEM::IsAdministratorsMember(); }

bool PlatformAdministratorsMember() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &sid))
        return false;
    BOOL member = FALSE;
    BOOL ok = CheckTokenMembership(nullptr, sid, &member);
    FreeSid(sid);
    return ok && member;
}

std::shared_ptr<std::list<DispItemID>>& IdCache() {
    static std::shared_ptr<std::list<DispItemID>> cache;
    return cache;
}

std::shared_ptr<std::vector<DisplayItemValue>>& ValueCache() {
    static std::shared_ptr<std::vector<DisplayItemValue>> cache;
    return cache;
}

}  // namespace

const std::vector<DisplayItemValue>& ResultColumnTable() {
    static const std::vector<DisplayItemValue> table = {
        {DispItemID::IPV4, L"IPV4", L"IPv4アドレス"},
        {DispItemID::NET, L"NET", L"ホスト名"},
        {DispItemID::IPV6, L"IPV6", L"IPv6アドレス"},
        {DispItemID::MAC, L"MAC", L"MACアドレス"},
        {DispItemID::MAKER, L"MAKER", L"ベンダー名"},
        {DispItemID::USER, L"USER", L"ログインユーザ"},
        {DispItemID::OS, L"OS", L"OS"},
        {DispItemID::IE, L"IE", L"IEバージョン"},
        {DispItemID::DC, L"DC", L"PDC/BDC"},
        {DispItemID::MSTBROWS, L"MSTBROWS", L"マスタブラウザ"},
        {DispItemID::VIRTUAL, L"VIRTUAL", L"仮想マシン"},
        {DispItemID::ICMP, L"ICMP", L"PING"},
        {DispItemID::DOMAIN, L"DOMAIN", L"ワークグループ／ドメイン"},
        {DispItemID::HTYPE, L"HTYPE", L"ホスト種別"},
        {DispItemID::COMMENT, L"COMMENT", L"コンピューターの説明"},
        {DispItemID::DATE, L"DATE", L"検索日時"},
    };
    return table;
}

std::list<DispItemID> GetDispItemIDList() {
    auto& cache = IdCache();
    if (!cache) {
        auto ids = std::make_shared<std::list<DispItemID>>();
        for (const auto& item : ResultColumnTable()) {
            if (item.id == DispItemID::IE && !IsAdmin()) continue;
            ids->push_back(item.id);
        }
        cache = ids;
    }
    return *cache;
}

const std::vector<DisplayItemValue>* GetDisplayItemValues() {
    auto& cache = ValueCache();
    if (!cache) {
        auto values = std::make_shared<std::vector<DisplayItemValue>>(ResultColumnTable());
        if (!IsAdmin()) {
            for (auto it = values->begin(); it != values->end(); ++it) {
                if (it->id == DispItemID::IE) {
                    values->erase(it);
                    break;
                }
            }
        }
        cache = values;
    }
    return cache.get();
}

const DisplayItemValue* FindDisplayItemByTitle(const std::wstring& title) {
    for (const auto& item : ResultColumnTable())
        if (item.title == title) return &item;
    return nullptr;
}

const DisplayItemValue* FindDisplayItemByKey(const std::wstring& key) {
    for (const auto& item : ResultColumnTable())
        if (item.key == key) return &item;
    return nullptr;
}

namespace SYSTEM {

bool IsAdministratorsMember() {
    auto& test = AdminTest();
    return test ? test() : PlatformAdministratorsMember();
}

void SetAdministratorsTest(std::function<bool()> test) {
    AdminTest() = std::move(test);
    IdCache().reset();
    ValueCache().reset();
}

}  // namespace SYSTEM
