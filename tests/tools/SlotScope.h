#pragma once
// Puts a test's service into a program-wide slot while it lives and gives
// the slot back as it was found, also when an assertion leaves the test.

#include <memory>
#include <utility>

namespace TESTS {

template <typename Slot>
class SlotScope {
public:
    template <typename Service>
    explicit SlotScope(std::shared_ptr<Service> service) : _previous(Slot::Set(std::move(service))) {}
    ~SlotScope() { Slot::Set(_previous); }
    SlotScope(const SlotScope&) = delete;
    SlotScope& operator=(const SlotScope&) = delete;

private:
    decltype(Slot::Current()) _previous;
};

}  // namespace TESTS
