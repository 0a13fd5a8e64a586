#pragma once
// Typed values of the search configuration. Each is bound to a key of a
// section of the settings file, to a whole section (the lists), or, with
// an empty section, is a run-time flag that travels only inside value trees.
//
// Loading never throws: a missing section or key, a member of the wrong
// kind or unusable text keeps the previous value. Values are stored without
// a check; IsValid is the only check. Writers change a value through the
// mutable Value().

#include <list>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <string>
#include <utility>

#include "settings/ValueTree.h"

enum IpType : int { IPTYPE_IPV4 = 0, IPTYPE_IPV6 = 1 };
enum FindType : int { FINDTYPE_WORKGROUP = 0, FINDTYPE_PING = 1, FINDTYPE_ROUTE = 2 };
enum FindWkgrp_Func : int { FINDWKGRP_WSD = 1, FINDWKGRP_NETWORK = 2 };

using KeyTextList = std::list<std::pair<std::wstring, std::wstring>>;

class Parameter {
public:
    explicit Parameter(std::wstring section) : section(std::move(section)) {}
    virtual ~Parameter() = default;
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    virtual bool IsValid() const { return true; }
    virtual void Load(const std::shared_ptr<ObjectVar>& tree) = 0;
    virtual void Save(const std::shared_ptr<ObjectVar>& tree) const = 0;
    virtual std::wstring GetSection() const { return section; }
    virtual std::wstring GetKey() const = 0;
    // Same value type and equal values; section and key are not compared.
    virtual bool Equals(const Parameter& other) const = 0;

protected:
    // tree[section] as an object; throws std::bad_cast when it is missing or
    // of another kind.
    std::shared_ptr<ObjectVar> _loaded_section(const std::shared_ptr<ObjectVar>& tree) const;
    // tree[section] as an object, made (or made again) when it is not one.
    std::shared_ptr<ObjectVar> _saved_section(const std::shared_ptr<ObjectVar>& tree) const;

    std::wstring section;
};

template <typename T>
class ParameterT : public Parameter {
public:
    using Parameter::Parameter;
    virtual const T& Value() const = 0;
    virtual T& Value() = 0;
    bool Equals(const Parameter& other) const override {
        const auto* same = dynamic_cast<const ParameterT<T>*>(&other);
        return same && Value() == same->Value();
    }
};

// One value under one key.
template <typename T>
class ParameterBase : public ParameterT<T> {
public:
    ParameterBase(std::wstring section, std::wstring key, T value)
        : ParameterT<T>(std::move(section)), key(std::move(key)), value(std::move(value)) {}

    const T& Value() const override { return value; }
    T& Value() override { return value; }
    std::wstring GetKey() const override { return key; }
    virtual void FromString(const std::wstring& text) = 0;
    virtual std::wstring ToString() const = 0;

    void Load(const std::shared_ptr<ObjectVar>& tree) override {
        try {
            auto s = this->_loaded_section(tree);
            auto leaf = std::dynamic_pointer_cast<StrVar>(s->Find(key));
            if (!leaf) throw std::bad_cast();
            FromString(leaf->Value());
        } catch (...) {
        }
    }
    void Save(const std::shared_ptr<ObjectVar>& tree) const override {
        if (!tree) return;
        this->_saved_section(tree)->SetText(key, ToString());
    }

protected:
    std::wstring key;
    T value;
};

// Decimal text as std::stoi reads it ("  300" and "300ms" give 300).
template <typename T>
class NumericParameter : public ParameterBase<T> {
public:
    using ParameterBase<T>::ParameterBase;
    void FromString(const std::wstring& text) override { this->value = std::stoi(text); }
    std::wstring ToString() const override { return std::to_wstring(this->value); }
};

template <typename T>
class LimitedNumericParameter : public NumericParameter<T> {
public:
    LimitedNumericParameter(std::wstring section, std::wstring key, T value, T min, T max)
        : NumericParameter<T>(std::move(section), std::move(key), value), min(min), max(max) {}
    bool IsValid() const override { return min <= this->value && this->value <= max; }

private:
    T min;
    T max;
};

// A boolean or an enumeration written as a decimal integer. Booleans read
// any non-zero number as true and write 1 or 0; enumerations keep any number.
template <typename E, typename I>
class ItemParameter : public ParameterBase<E> {
public:
    using ParameterBase<E>::ParameterBase;
    void FromString(const std::wstring& text) override {
        I n = static_cast<I>(std::stoi(text));
        if constexpr (std::is_same_v<E, bool>)
            this->value = n != 0;
        else
            this->value = static_cast<E>(n);
    }
    std::wstring ToString() const override { return std::to_wstring(static_cast<I>(this->value)); }
};

// A list bound to a whole section; it has no key of its own.
template <typename R>
class ParameterListBase : public ParameterT<std::list<R>> {
public:
    explicit ParameterListBase(std::wstring section) : ParameterT<std::list<R>>(std::move(section)) {}

    const std::list<R>& Value() const override { return value; }
    std::list<R>& Value() override { return value; }
    std::wstring GetKey() const override { return L""; }
    // Appends the entries it accepts from the section's (key, text) pairs.
    virtual void FromString(const KeyTextList& pairs) = 0;
    virtual KeyTextList ToString() const = 0;

    void Load(const std::shared_ptr<ObjectVar>& tree) override {
        value.clear();
        try {
            auto s = this->_loaded_section(tree);
            KeyTextList pairs;
            for (const auto& [name, member] : s->Members()) {
                auto leaf = std::dynamic_pointer_cast<StrVar>(member);
                if (!leaf) throw std::bad_cast();
                pairs.emplace_back(name, leaf->Value());
            }
            FromString(pairs);
        } catch (...) {
        }
    }
    // Keys of the section that the list no longer produces stay.
    void Save(const std::shared_ptr<ObjectVar>& tree) const override {
        if (!tree) return;
        auto s = this->_saved_section(tree);
        for (const auto& [key, text] : ToString()) s->SetText(key, text);
    }

protected:
    std::list<R> value;
};
