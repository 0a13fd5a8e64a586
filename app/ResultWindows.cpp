#include "app/ResultWindows.h"

#include <algorithm>

namespace APP {

ResultWindowMap& ResultWindows() {
    static ResultWindowMap map;
    return map;
}

std::wstring ResultWindowList::TitleOf(int number) { return L"検索結果" + std::to_wstring(number); }

std::wstring ResultWindowList::NextTitle() { return TitleOf(++_counter); }

void ResultWindowList::Add(std::unique_ptr<ResultWindow> window) {
    if (!window) return;
    ResultWindows().Add(window->Title(), window.get());
    _windows.push_back(std::move(window));
}

bool ResultWindowList::Remove(const std::wstring& title) {
    ResultWindow* window = ResultWindows().Find(title);
    if (!window) return false;
    ResultWindows().Erase(title);
    auto it = std::find_if(_windows.begin(), _windows.end(), [window](const auto& w) { return w.get() == window; });
    if (it != _windows.end()) _windows.erase(it);
    if (ResultWindows().Empty()) {
        _counter = 0;
    } else if (title == TitleOf(_counter)) {
        --_counter;
    }
    return true;
}

}  // namespace APP
