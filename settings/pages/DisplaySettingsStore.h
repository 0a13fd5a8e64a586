#pragma once
// The search command's handling of a configuration that asks for no search
// ("__NEEDS_SEARCH" false): the display settings page saves or deletes a
// named display setting. The main window's FindNet runs it first.

#include <windows.h>

#include <functional>
#include <string>

class SelConf;

namespace SYSTEM {

// The message box of the main window (text, caption, type) → button id.
using MessageBoxFn = std::function<int(const std::wstring&, const wchar_t*, UINT)>;

// Marks the configuration as a temporary display ("__IS_DISP_TEMP"); when
// it asks for no search, confirms an overwrite or delete, rewrites section
// "ListViewOrder" of the settings file from its list and reports. Returns
// false when the configuration asks for a search (nothing done but the mark).
bool StoreDisplaySettings(SelConf& conf, const MessageBoxFn& messageBox);

}  // namespace SYSTEM
