#include "ScopeListPair.h"

#include <algorithm>
#include <climits>

namespace IP {

void ScopeListPair::AddInclude(int first, int last) {
    if (first <= last) includes.emplace_back(first, last);
}

void ScopeListPair::AddExclude(int first, int last) {
    if (first <= last) excludes.emplace_back(first, last);
}

std::vector<ScopeListPair::Range> ScopeListPair::_intersect(const std::vector<Range>& ranges) {
    if (ranges.empty()) return {};
    Range shared = ranges.front();
    for (const auto& r : ranges) {
        shared.first = std::max(shared.first, r.first);
        shared.second = std::min(shared.second, r.second);
    }
    if (shared.first > shared.second) return {};
    return {shared};
}

std::vector<ScopeListPair::Range> ScopeListPair::_merge(const std::vector<Range>& ranges) {
    std::vector<Range> sorted(ranges);
    std::sort(sorted.begin(), sorted.end());
    std::vector<Range> out;
    for (const auto& r : sorted) {
        // Wider arithmetic: last + 1 must not overflow at INT_MAX.
        if (!out.empty() && static_cast<long long>(r.first) - out.back().second <= 1)
            out.back().second = std::max(out.back().second, r.second);
        else
            out.push_back(r);
    }
    return out;
}

std::vector<ScopeListPair::Range> ScopeListPair::_subtract(const std::vector<Range>& pieces, const Range& exclude) {
    std::vector<Range> out;
    for (const auto& p : pieces) {
        if (p.second < exclude.first || exclude.second < p.first) {
            out.push_back(p);
            continue;
        }
        if (p.first < exclude.first) out.emplace_back(p.first, exclude.first - 1);
        if (exclude.second < p.second) out.emplace_back(exclude.second + 1, p.second);
    }
    return out;
}

std::vector<ScopeListPair::Range> ScopeListPair::GetRangeVec() const {
    std::vector<Range> pieces = _intersect(includes);
    for (const auto& x : _merge(excludes)) pieces = _subtract(pieces, x);
    std::vector<Range> out;
    out.reserve(pieces.size());
    for (const auto& p : pieces) out.emplace_back(p.first, p.second == INT_MAX ? INT_MAX : p.second + 1);
    return out;
}

}  // namespace IP
