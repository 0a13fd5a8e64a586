#pragma once
// What a search needs of the place its rows go: the result list, the
// window that its progress and messages are shown over, its title and the
// rows it shows. The result window implements it; a search never sees the
// window itself, and tests give a bare list.

#include <windows.h>

#include <string>
#include <vector>

namespace RESULTLIST {

class SearchResultList;

class SearchTarget {
public:
    virtual ~SearchTarget() = default;
    // The list the rows go to (null: none).
    virtual SearchResultList* List() const = 0;
    // The owner of the windows shown over the target (may be null).
    virtual HWND MdiChildHandle() const = 0;
    virtual std::wstring Title() const = 0;
    // The list parameters of the rows shown, in shown order (the target's
    // thread).
    virtual std::vector<int> ShownLParams() const = 0;
};

}  // namespace RESULTLIST
