#include "settings/LookupSettings.h"

#include <atomic>

#include "net/NbtController.h"
#include "settings/IniFile.h"
#include "settings/SettingKeys.h"

namespace {
std::atomic<int> forwardTimeout{SETTINGKEY::NumberDefault(SETTINGKEY::ForwardLookupTimeout)};
std::atomic<int> reverseTimeout{SETTINGKEY::NumberDefault(SETTINGKEY::ReverseLookupTimeout)};
}  // namespace

namespace SYSTEM {
int ForwardLookupTimeout() { return forwardTimeout; }
int ReverseLookupTimeout() { return reverseTimeout; }
}  // namespace SYSTEM

void LoadLookupSettings() {
    IniFile ini;
    ini.RepairLookupKeys();
    forwardTimeout = ini.ReadInt(SETTINGKEY::ForwardLookupTimeout);
    reverseTimeout = ini.ReadInt(SETTINGKEY::ReverseLookupTimeout);
    IP::NbtController::GetInstance().SetLimit(static_cast<unsigned>(ini.ReadInt(SETTINGKEY::NbtstatMultipleMax)));
}
