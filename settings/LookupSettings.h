#pragma once
// The name-lookup limits that the name resolution reads, loaded from the
// settings file.

namespace SYSTEM {

// Milliseconds; 1000 and 3000 until the settings are loaded.
int ForwardLookupTimeout();
int ReverseLookupTimeout();

}  // namespace SYSTEM

// Repairs the lookup keys of "Corvale", then loads the two time-outs and the
// NetBIOS query limit (under the limiter's own lock).
void LoadLookupSettings();
