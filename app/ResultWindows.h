#pragma once
// The result windows as the main window sees them: the map from title to
// window, and the title counter ("検索結果%d").

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "results/ResultWindow.h"

namespace APP {

// What the main window asks of a result window.
using ResultWindow = RESULTLIST::ResultWindow;

// Title -> window. It never owns the windows, and a lookup never inserts.
class ResultWindowMap {
public:
    ResultWindow* Find(const std::wstring& title) const {
        auto it = _windows.find(title);
        return it == _windows.end() ? nullptr : it->second;
    }
    // False when the title is taken or the window is null.
    bool Add(const std::wstring& title, ResultWindow* window) {
        if (!window) return false;
        return _windows.emplace(title, window).second;
    }
    size_t Erase(const std::wstring& title) { return _windows.erase(title); }
    size_t Size() const { return _windows.size(); }
    bool Empty() const { return _windows.empty(); }
    // The window whose MDI child is the given handle, or null.
    ResultWindow* FindByChild(HWND child) const {
        if (!child) return nullptr;
        for (const auto& [title, window] : _windows)
            if (window->MdiChildHandle() == child) return window;
        return nullptr;
    }

private:
    std::map<std::wstring, ResultWindow*> _windows;
};

// The program's map.
ResultWindowMap& ResultWindows();

// The result windows of the main window, in creation order, and the title
// counter that numbers them.
class ResultWindowList {
public:
    // The title of the next window ("検索結果%d" with the counter after
    // increment).
    std::wstring NextTitle();
    static std::wstring TitleOf(int number);
    int Counter() const { return _counter; }
    void ResetCounter() { _counter = 0; }

    // Takes ownership and enters the window into the map.
    void Add(std::unique_ptr<ResultWindow> window);
    // Removes the window of that title: out of the map first, then
    // destroyed. Closing the newest number lets the next window reuse it;
    // closing the last one starts the numbering again. False when the
    // title is unknown.
    bool Remove(const std::wstring& title);
    const std::vector<std::unique_ptr<ResultWindow>>& Windows() const { return _windows; }
    ResultWindow* Last() const { return _windows.empty() ? nullptr : _windows.back().get(); }

private:
    std::vector<std::unique_ptr<ResultWindow>> _windows;
    int _counter = 0;
};

}  // namespace APP
