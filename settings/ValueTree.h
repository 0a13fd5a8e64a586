#pragma once
// The value tree: the in-memory image of the settings file. The root
// ObjectVar holds one ObjectVar per section, which holds one StrVar per key,
// in file order. Trees travel between windows as shared pointers.

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

class Var {
public:
    virtual ~Var() = default;
    // 1 text leaf, 6 named collection.
    virtual int TypeId() const = 0;
    virtual std::wstring ToText() const = 0;
    virtual std::shared_ptr<Var> Clone() const = 0;
    virtual bool Equals(const Var& other) const = 0;
};

template <typename T>
class VarT : public Var {
public:
    VarT() = default;
    explicit VarT(T v) : value(std::move(v)) {}
    // Same kind and equal values; collections compare member names and
    // member identity (the very same value objects), not member contents.
    bool Equals(const Var& other) const override {
        if (TypeId() != other.TypeId()) return false;
        const auto* same = dynamic_cast<const VarT<T>*>(&other);
        return same && value == same->value;
    }
    const T& Value() const { return value; }
    T& Value() { return value; }

protected:
    T value{};
};

class StrVar : public VarT<std::wstring> {
public:
    explicit StrVar(std::wstring text) : VarT(std::move(text)) {}
    int TypeId() const override { return 1; }
    // The text between double quotes, nothing escaped.
    std::wstring ToText() const override { return L"\"" + value + L"\""; }
    std::shared_ptr<Var> Clone() const override { return std::make_shared<StrVar>(value); }
};

using VarMembers = std::list<std::pair<std::wstring, std::shared_ptr<Var>>>;

template <typename L>
class CollectionVar : public VarT<L> {};

class ObjectVar : public CollectionVar<VarMembers> {
public:
    ObjectVar() = default;
    // The index points into the member list: copies go through Clone.
    ObjectVar(const ObjectVar&) = delete;
    ObjectVar& operator=(const ObjectVar&) = delete;

    int TypeId() const override { return 6; }
    // "{name:text,...}"; names are not quoted.
    std::wstring ToText() const override;
    std::shared_ptr<Var> Clone() const override;

    // The member's value, or empty when the name is absent.
    std::shared_ptr<Var> Find(const std::wstring& name) const;
    // The member's value; an absent name is appended with an empty value.
    std::shared_ptr<Var> GetOrAdd(const std::wstring& name);
    // Stores a deep copy of the value (in place when the name is present).
    void Set(const std::wstring& name, const std::shared_ptr<Var>& v);
    // Stores the object itself, not a copy.
    void SetObject(const std::wstring& name, const std::shared_ptr<ObjectVar>& object);
    void SetText(const std::wstring& name, const std::wstring& text);
    void Remove(const std::wstring& name);

    const VarMembers& Members() const { return value; }
    size_t Size() const { return value.size(); }

private:
    void _put(const std::wstring& name, std::shared_ptr<Var> v);

    std::map<std::wstring, VarMembers::iterator> _index;
};

// Gives a key's default text from (section, key).
using IniDefaultTextFn = std::function<std::wstring(const std::wstring& section, const std::wstring& key)>;

// The whole settings file as a tree; a missing file reads as an empty tree.
std::shared_ptr<ObjectVar> LoadIniAsObjectVar(const std::wstring& path);
// Writes the keys whose text differs from the file (a key missing from the
// file counts as holding its default text). Nothing is ever deleted.
void SaveObjectVarToIni(const std::wstring& path, const std::shared_ptr<ObjectVar>& tree,
                        IniDefaultTextFn defaultText = nullptr);
// Visits (section, key, text) of every named text member of every named
// section member, in order.
void ForEachIniValue(const std::shared_ptr<ObjectVar>& tree,
                     const std::function<void(const std::wstring&, const std::wstring&, const std::wstring&)>& fn);
// tree[section][key] when both exist with the right kinds, else the default.
std::wstring GetIniText(const std::shared_ptr<ObjectVar>& tree, const std::wstring& section, const std::wstring& key,
                        const std::wstring& defaultText);
