#pragma once
// The display items: the result columns a user may show, sort and name.
// Item IE needs administrator rights and is offered only to members of the
// local Administrators group.

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

enum class DispItemID : int {
    IPV4 = 0, NET = 1, IPV6 = 2, MAC = 3, MAKER = 4, USER = 5, OS = 6, IE = 7,
    DC = 8, MSTBROWS = 9, VIRTUAL = 10, ICMP = 11, DOMAIN = 12, HTYPE = 13, COMMENT = 14, DATE = 15,
};

struct DisplayItemValue {
    DispItemID id;
    std::wstring key;
    std::wstring title;
};

// The result-column table: the 16 items in id order.
const std::vector<DisplayItemValue>& ResultColumnTable();

// All item ids in table order; IE left out for non-administrators.
std::list<DispItemID> GetDispItemIDList();
// The table without IE for non-administrators; owned by the cache.
const std::vector<DisplayItemValue>* GetDisplayItemValues();
// The first table row whose title equals the text exactly, or null.
const DisplayItemValue* FindDisplayItemByTitle(const std::wstring& title);
// The first table row whose key equals the text exactly, or null.
const DisplayItemValue* FindDisplayItemByKey(const std::wstring& key);

namespace SYSTEM {
// Whether the calling thread's token is a member of the built-in
// Administrators group; a failed query counts as no membership.
bool IsAdministratorsMember();
// Replaces the membership test that IsAdministratorsMember answers with (an
// empty function restores the platform's)
// and empties the display-item caches, which are built with it.
void SetAdministratorsTest(std::function<bool()> test);
}  // namespace SYSTEM
