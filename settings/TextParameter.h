#pragma once
// Text values of the search configuration: a text with a maximum length,
// and the route search's target (an address or a host name).

#include "settings/Parameter.h"

class TextParameter : public ParameterBase<std::wstring> {
public:
    TextParameter(std::wstring section, std::wstring key, std::wstring value, unsigned maxLength)
        : ParameterBase(std::move(section), std::move(key), std::move(value)), maxLength(maxLength) {}
    // At most maxLength UTF-16 code units.
    bool IsValid() const override { return this->value.size() <= maxLength; }
    void FromString(const std::wstring& text) override { this->value = text; }
    std::wstring ToString() const override { return this->value; }

protected:
    unsigned maxLength;
};

class SelPingTargetParameter : public TextParameter {
public:
    SelPingTargetParameter(std::wstring section, std::wstring key, std::wstring value)
        : TextParameter(std::move(section), std::move(key), std::move(value), 63) {}
    // At most 63 code units, and an IPv4 or IPv6 address or a host name.
    bool IsValid() const override;
};
