#include "settings/SelOrderParameterList.h"

#include "foundation/StringUtil.h"

void SelOrderParameterList::FromString(const KeyTextList& pairs) {
    for (const auto& [name, text] : pairs) {
        auto pieces = STRING::SplitToList(text, L",");
        if (pieces.empty()) continue;
        std::list<DispItemID> items;
        for (const auto& piece : pieces)
            if (const DisplayItemValue* item = FindDisplayItemByKey(piece)) items.push_back(item->id);
        value.emplace_back(name, std::move(items));
    }
}

KeyTextList SelOrderParameterList::ToString() const {
    KeyTextList pairs;
    const auto& table = ResultColumnTable();
    for (const auto& [name, items] : value) {
        std::list<std::wstring> keys;
        for (DispItemID id : items) keys.push_back(table.at(static_cast<size_t>(id)).key);
        pairs.emplace_back(name, STRING::Join(keys, L","));
    }
    return pairs;
}
