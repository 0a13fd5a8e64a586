#pragma once
// The program-wide lookup time-outs (milliseconds), written by the settings
// loader and read by the name lookups' callers.

namespace IP {

unsigned GetForwardLookupTimeout();  // default 1000
unsigned GetReverseLookupTimeout();  // default 3000
void SetForwardLookupTimeout(unsigned ms);
void SetReverseLookupTimeout(unsigned ms);

}  // namespace IP
