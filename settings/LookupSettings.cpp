#include "settings/LookupSettings.h"

#include <atomic>

#include "net/NbtController.h"
#include "settings/IniFile.h"

namespace {
std::atomic<int> forwardTimeout{1000};
std::atomic<int> reverseTimeout{3000};
}  // namespace

namespace SYSTEM {
int ForwardLookupTimeout() { return forwardTimeout; }
int ReverseLookupTimeout() { return reverseTimeout; }
}  // namespace SYSTEM

void LoadLookupSettings() {
    IniFile ini;
    ini.RepairLookupKeys();
    ini.section = L"Corvale";
    forwardTimeout = ini.ReadInt(L"ForwardLookupTimeout", 1000);
    reverseTimeout = ini.ReadInt(L"ReverseLookupTimeout", 3000);
    IP::NbtController::GetInstance().SetLimit(static_cast<unsigned>(ini.ReadInt(L"NbtstatMultipleMax", 0)));
}
