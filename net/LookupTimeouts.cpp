#include "LookupTimeouts.h"

#include <atomic>

namespace IP {

namespace {
std::atomic<unsigned> forwardTimeout{1000};
std::atomic<unsigned> reverseTimeout{3000};
}  // namespace

unsigned GetForwardLookupTimeout() { return forwardTimeout.load(); }
unsigned GetReverseLookupTimeout() { return reverseTimeout.load(); }
void SetForwardLookupTimeout(unsigned ms) { forwardTimeout = ms; }
void SetReverseLookupTimeout(unsigned ms) { reverseTimeout = ms; }

}  // namespace IP
