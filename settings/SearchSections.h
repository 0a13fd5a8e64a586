#pragma once
// The general section "Corvale" and the sections of the three search modes.

#include "settings/SectionBase.h"

class CorvaleSection : public SectionBase {
public:
    CorvaleSection();
    bool IsKey(const std::wstring& key) const override { return IsFixedKey(key); }
    bool IsValid(const std::wstring& key, const std::wstring& value) const override;
    std::wstring GetDefault(const std::wstring& key) const override;
    // An address WinINet can fetch: "http://" or "https://" (any case), a
    // host, then an optional port and path; no blanks or control characters.
    static bool IsDownloadUrl(const std::wstring& value);
};

class WindowsSearchSection : public SectionBase {
public:
    WindowsSearchSection();
    bool IsKey(const std::wstring& key) const override { return IsFixedKey(key); }
    bool IsValid(const std::wstring& key, const std::wstring& value) const override;
    std::wstring GetDefault(const std::wstring& key) const override;
};

class IpSearchSection : public SectionBase {
public:
    IpSearchSection();
    bool IsKey(const std::wstring& key) const override { return IsFixedKey(key); }
    bool IsValid(const std::wstring& key, const std::wstring& value) const override;
    std::wstring GetDefault(const std::wstring& key) const override;
};

class RouteSearchSection : public SectionBase {
public:
    RouteSearchSection();
    bool IsKey(const std::wstring& key) const override { return IsFixedKey(key); }
    bool IsValid(const std::wstring& key, const std::wstring& value) const override;
    std::wstring GetDefault(const std::wstring& key) const override;
};
