#pragma once
// What the main window asks of a result window; the result window class
// implements it.

#include <windows.h>

#include <string>

namespace RESULTLIST {

class SearchResultList;

class ResultWindow {
public:
    virtual ~ResultWindow() = default;
    virtual std::wstring Title() const = 0;
    virtual HWND MdiChildHandle() const = 0;
    // Rows in its list view.
    virtual int ItemCount() const = 0;
    // A row is selected.
    virtual bool HasSelection() const = 0;
    // MAC addresses can be taken again: not a route list, the MAC column
    // shown, and one of the IPv4, host name and IPv6 columns shown.
    virtual bool CanReacquireMac() const = 0;
    // The list it shows (the exports read it) and its list view; none by
    // default.
    virtual SearchResultList* List() const { return nullptr; }
    virtual HWND ListHandle() const { return nullptr; }
};

}  // namespace RESULTLIST
