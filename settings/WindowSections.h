#pragma once
// Sections outside the search modes: the main window's placement, the named
// column orders and captions of the result list, and the remote account.

#include "settings/SectionBase.h"

class WindowPointSection : public SectionBase {
public:
    // The frame's default size, 960 x 750 at 96 DPI.
    static constexpr int kDefaultWidth = 960;
    static constexpr int kDefaultHeight = 750;

    // Takes the work area and the DPI of the primary monitor.
    WindowPointSection();
    // For a given work area and DPI: the default size is scaled by the DPI,
    // held inside the work area and centred in it.
    WindowPointSection(int workWidth, int workHeight, int dpi = 96);
    bool IsKey(const std::wstring& key) const override { return IsFixedKey(key); }
    bool IsValid(const std::wstring& key, const std::wstring& value) const override;
    std::wstring GetDefault(const std::wstring& key) const override;

private:
    void _init(int width, int height, int dpi);

    int workWidth = 0;
    int workHeight = 0;
    int defaultX = 0;
    int defaultY = 0;
    int defaultW = 0;
    int defaultH = 0;
};

// Every key names a column order; the value lists display-item keys.
class ListViewOrderSection : public SectionBase {
public:
    ListViewOrderSection();
    bool IsKey(const std::wstring&) const override { return true; }
    bool IsValid(const std::wstring& key, const std::wstring& value) const override;
    std::wstring GetDefault(const std::wstring& key) const override;
};

// "<item key>_Str": the caption of a result-list column.
class ListViewColumnSection : public SectionBase {
public:
    ListViewColumnSection();
    bool IsKey(const std::wstring& key) const override { return IsFixedKey(key); }
    bool IsValid(const std::wstring& key, const std::wstring& value) const override;
    std::wstring GetDefault(const std::wstring& key) const override;
};

// The account of remote queries. "PassWord" holds the enciphered form (or a
// plain password written by hand); "PassWordKey" the key text it is
// enciphered with.
class AccountSection : public SectionBase {
public:
    AccountSection();
    bool IsKey(const std::wstring& key) const override { return IsFixedKey(key); }
    bool IsValid(const std::wstring& key, const std::wstring& value) const override;
    std::wstring GetDefault(const std::wstring& key) const override;
};
