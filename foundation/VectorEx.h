#pragma once
// A vector with sort-unique, and the wide and narrow text vectors with Join.

#include <algorithm>
#include <string>
#include <vector>

namespace SYSTEM {

template <typename T>
class VectorEx : public std::vector<T> {
public:
    using std::vector<T>::vector;
    VectorEx() = default;
    virtual ~VectorEx() = default;

    // Sorts by ordinal comparison and drops exact duplicates.
    virtual void SortUnique() {
        std::sort(this->begin(), this->end());
        this->erase(std::unique(this->begin(), this->end()), this->end());
    }
};

}  // namespace SYSTEM

namespace STRING {

template <typename Ch>
class TextVecEx : public SYSTEM::VectorEx<std::basic_string<Ch>> {
public:
    using SYSTEM::VectorEx<std::basic_string<Ch>>::VectorEx;

    // The elements (each up to its first NUL) with the separator between them.
    std::basic_string<Ch> Join(const std::basic_string<Ch>& separator) const {
        std::basic_string<Ch> out;
        bool first = true;
        for (const auto& s : *this) {
            if (!first) out += separator;
            first = false;
            out.append(s.c_str());
        }
        return out;
    }
};

using WStrVecEx = TextVecEx<wchar_t>;
using StrVecEx = TextVecEx<char>;

}  // namespace STRING
