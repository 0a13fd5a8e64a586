#pragma once
// One capture condition: include or exclude one address, port or length
// value, range or prefix for one item of a packet.

#include <string>

namespace IP {

struct ScopeEntry {
    int item = 0;       // a key of FilterItemTable
    int action = 0;     // a key of FilterActionTable
    std::wstring text;  // the value, canonical once validated

    bool operator==(const ScopeEntry&) const = default;
};

}  // namespace IP
