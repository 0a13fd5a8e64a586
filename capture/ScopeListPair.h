#pragma once
// The value set of one port or length item of a capture filter: include
// ranges and exclude ranges. Its list of passing values is the range all
// includes share, minus the union of the excludes.

#include <utility>
#include <vector>

namespace IP {

class ScopeListPair {
public:
    // Inclusive (first, last).
    using Range = std::pair<int, int>;

    // Each appends the range unless its first is above its last.
    void AddInclude(int first, int last);
    void AddExclude(int first, int last);

    // The passing values as disjoint ascending (first, last + 1) pairs;
    // empty when nothing passes.
    std::vector<Range> GetRangeVec() const;

    // The one range every range covers; none for no ranges or when they do
    // not all meet.
    static std::vector<Range> _intersect(const std::vector<Range>& ranges);
    // The union as disjoint ascending ranges, touching ranges joined.
    static std::vector<Range> _merge(const std::vector<Range>& ranges);
    // Every piece minus the one excluded range, order kept.
    static std::vector<Range> _subtract(const std::vector<Range>& pieces, const Range& exclude);

    std::vector<Range> includes;  // in the order added
    std::vector<Range> excludes;  // in the order added
};

}  // namespace IP
