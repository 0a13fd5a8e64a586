#pragma once
// The registry of the settings file's sections: section name (exact,
// case-sensitive) to its schema object.

#include <map>
#include <memory>
#include <string>

#include "settings/SectionBase.h"

using IniSectionMap = std::map<std::wstring, std::unique_ptr<SectionBase>>;

// Builds the registry again (the adapter- and monitor-dependent defaults are
// read now). The first lookup builds it when this was never called.
void CreateIniSections();
const IniSectionMap& IniSections();
// The section's object, or null when the registry lacks the name.
const SectionBase* FindIniSection(const std::wstring& name);
