// Reading the settings file into a value tree and writing a tree back.

#include "settings/ProfileIo.h"
#include "settings/ValueTree.h"

#include <windows.h>

std::shared_ptr<ObjectVar> LoadIniAsObjectVar(const std::wstring& path) {
    auto root = std::make_shared<ObjectVar>();
    for (const auto& name : PROFILE::ReadSectionNames(path)) {
        auto section = std::make_shared<ObjectVar>();
        for (const auto& line : PROFILE::ReadSectionLines(path, name)) {
            auto equals = line.find(L'=');
            if (equals == std::wstring::npos) continue;
            section->SetText(line.substr(0, equals), line.substr(equals + 1));
        }
        root->SetObject(name, section);
    }
    return root;
}

void ForEachIniValue(const std::shared_ptr<ObjectVar>& tree,
                     const std::function<void(const std::wstring&, const std::wstring&, const std::wstring&)>& fn) {
    if (!tree) return;
    for (const auto& [sectionName, section] : tree->Members()) {
        if (sectionName.empty() || !section || section->TypeId() != 6) continue;
        for (const auto& [key, leaf] : static_cast<const ObjectVar&>(*section).Members()) {
            if (key.empty() || !leaf || leaf->TypeId() != 1) continue;
            fn(sectionName, key, static_cast<const StrVar&>(*leaf).Value());
        }
    }
}

std::wstring GetIniText(const std::shared_ptr<ObjectVar>& tree, const std::wstring& section, const std::wstring& key,
                        const std::wstring& defaultText) {
    if (!tree) return defaultText;
    auto s = tree->Find(section);
    if (!s || s->TypeId() != 6) return defaultText;
    auto leaf = static_cast<const ObjectVar&>(*s).Find(key);
    if (!leaf || leaf->TypeId() != 1) return defaultText;
    return static_cast<const StrVar&>(*leaf).Value();
}

void SaveObjectVarToIni(const std::wstring& path, const std::shared_ptr<ObjectVar>& tree,
                        IniDefaultTextFn defaultText) {
    if (!defaultText) defaultText = [](const std::wstring&, const std::wstring&) { return std::wstring(); };
    auto current = LoadIniAsObjectVar(path);
    ForEachIniValue(tree, [&](const std::wstring& section, const std::wstring& key, const std::wstring& text) {
        std::wstring stored = GetIniText(current, section, key, defaultText(section, key));
        if (stored == text) return;
        WritePrivateProfileStringW(section.c_str(), key.c_str(), text.c_str(), path.c_str());
    });
}
