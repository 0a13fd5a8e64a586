#include "settings/ValueTree.h"

std::wstring ObjectVar::ToText() const {
    std::wstring text = L"{";
    bool first = true;
    for (const auto& [name, v] : value) {
        if (!first) text += L",";
        first = false;
        text += name + L":" + v->ToText();
    }
    return text + L"}";
}

std::shared_ptr<Var> ObjectVar::Clone() const {
    auto copy = std::make_shared<ObjectVar>();
    for (const auto& [name, v] : value) copy->Set(name, v);
    return copy;
}

std::shared_ptr<Var> ObjectVar::Find(const std::wstring& name) const {
    auto it = _index.find(name);
    return it == _index.end() ? nullptr : it->second->second;
}

std::shared_ptr<Var> ObjectVar::GetOrAdd(const std::wstring& name) {
    auto it = _index.find(name);
    if (it != _index.end()) return it->second->second;
    value.emplace_back(name, nullptr);
    _index[name] = std::prev(value.end());
    return nullptr;
}

void ObjectVar::_put(const std::wstring& name, std::shared_ptr<Var> v) {
    auto it = _index.find(name);
    if (it != _index.end()) {
        it->second->second = std::move(v);
        return;
    }
    value.emplace_back(name, std::move(v));
    _index[name] = std::prev(value.end());
}

void ObjectVar::Set(const std::wstring& name, const std::shared_ptr<Var>& v) { _put(name, v ? v->Clone() : nullptr); }
void ObjectVar::SetObject(const std::wstring& name, const std::shared_ptr<ObjectVar>& object) { _put(name, object); }
void ObjectVar::SetText(const std::wstring& name, const std::wstring& text) { _put(name, std::make_shared<StrVar>(text)); }

void ObjectVar::Remove(const std::wstring& name) {
    auto it = _index.find(name);
    if (it == _index.end()) return;
    value.erase(it->second);
    _index.erase(it);
}
