#include "app/LogmodeSettings.h"

#include <algorithm>

#include "app/StartupOptions.h"
#include "foundation/ProgramState.h"
#include "net/ValueValidator.h"

namespace {

const wchar_t kDefaultLogFile[] = L"corvale5.log";

std::wstring ProgramFolderText() {
    const std::wstring& folder = APP::Options().programFolder;
    return folder.empty() ? SYSTEM::ProgramFolder() : folder;
}

std::wstring SettingsFileText() {
    const std::wstring& path = APP::Options().settingsPath;
    return path.empty() ? SYSTEM::ProgramFile(L"corvale5.ini") : path;
}

std::wstring WithoutBlanks(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text)
        if (c != L' ') out += c;
    return out;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

const std::vector<std::wstring>& TimeZoneTexts() {
    static const std::vector<std::wstring> texts = [] {
        std::vector<std::wstring> out;
        for (int minutes : VALID::ValueValidator::TimezoneOffsets()) {
            if (minutes == 0) {
                out.emplace_back(L"UTC");
                continue;
            }
            const int magnitude = minutes < 0 ? -minutes : minutes;
            wchar_t text[16] = {};
            swprintf(text, 16, L"UTC %lc %02d:%02d", minutes < 0 ? L'-' : L'+', magnitude / 60, magnitude % 60);
            out.emplace_back(text);
        }
        return out;
    }();
    return texts;
}

int TimeZoneMinutes(int row) {
    const auto& offsets = VALID::ValueValidator::TimezoneOffsets();
    if (row < 0 || static_cast<size_t>(row) >= offsets.size()) row = LogmodeSettings::kDefaultZoneRow;
    return offsets[static_cast<size_t>(row)];
}

int TimeZoneRow(int minutes) {
    const auto& offsets = VALID::ValueValidator::TimezoneOffsets();
    auto it = std::find(offsets.begin(), offsets.end(), minutes);
    return it == offsets.end() ? -1 : static_cast<int>(it - offsets.begin());
}

const std::map<std::wstring, LogmodeSwitch>& LogmodeSwitchTable() {
    using S = LogmodeSettings;
    static const std::map<std::wstring, LogmodeSwitch> table = [] {
        const struct {
            wchar_t letter;
            LogmodeSwitch entry;
        } rows[] = {
            {L'f', {S::FOLDER, LogmodeSwitch::LOG_FOLDER, S::LOG_FOLDER}},
            {L'l', {S::NAME, LogmodeSwitch::LOG_FILE, S::LOG_FILE}},
            {L'a', {S::APPEND, LogmodeSwitch::NO_VALUE, -1}},
            {L'i', {S::SETTINGS, LogmodeSwitch::SETTINGS_FILE, S::SETTINGS_FILE}},
            {L'z', {S::ZONE, LogmodeSwitch::TIME_ZONE, -1}},
            {L'd', {S::DEBUG, LogmodeSwitch::TRACE_FILE, S::TRACE_FILE}},
        };
        std::map<std::wstring, LogmodeSwitch> out;
        for (const auto& row : rows) {
            out[std::wstring{L'/', row.letter}] = row.entry;
            out[std::wstring{L'-', row.letter}] = row.entry;
        }
        return out;
    }();
    return table;
}

std::map<int, std::wstring> LogmodeSettings::DefaultTexts() {
    return {{LOG_FOLDER, ProgramFolderText()},
            {LOG_FILE, kDefaultLogFile},
            {SETTINGS_FILE, SettingsFileText()},
            {TRACE_FILE, L""}};
}

LogmodeSettings::LogmodeSettings() {
    for (const auto& [index, text] : DefaultTexts()) texts[static_cast<size_t>(index)] = text;
    flags[NAME] = 1;
}

std::wstring LogmodeSettings::BuildArguments() const {
    std::wstring out = L"-t";
    for (const auto& [name, entry] : LogmodeSwitchTable()) {
        if (name[0] != L'-' || !flags[static_cast<size_t>(entry.flag)]) continue;
        out += L" " + name;
        if (entry.kind == LogmodeSwitch::NO_VALUE) continue;
        if (entry.kind == LogmodeSwitch::TIME_ZONE) {
            const auto& zones = TimeZoneTexts();
            const size_t row = zoneRow >= 0 && static_cast<size_t>(zoneRow) < zones.size()
                                   ? static_cast<size_t>(zoneRow)
                                   : static_cast<size_t>(kDefaultZoneRow);
            out += L" " + WithoutBlanks(zones[row]);
        } else {
            out += L" " + STRING::QuoteArgument(texts[static_cast<size_t>(entry.text)]);
        }
    }
    return out;
}

void LogmodeSettings::ParseArguments(const wchar_t* text, size_t length) {
    const auto defaults = DefaultTexts();
    flags.fill(0);
    for (const auto& [index, value] : defaults) texts[static_cast<size_t>(index)] = value;

    const auto args = STRING::SplitCommandArguments(std::wstring(text ? text : L"", text ? length : 0));
    const auto& table = LogmodeSwitchTable();
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].quoted) continue;
        auto found = table.find(args[i].value);
        if (found == table.end()) continue;
        const LogmodeSwitch& entry = found->second;
        flags[static_cast<size_t>(entry.flag)] = 1;
        if (entry.kind == LogmodeSwitch::NO_VALUE) continue;
        if (i + 1 >= args.size()) break;
        const STRING::CommandArgument& next = args[i + 1];
        if (!next.quoted && !next.value.empty() && (next.value[0] == L'/' || next.value[0] == L'-')) continue;
        ++i;
        if (entry.kind == LogmodeSwitch::TIME_ZONE) {
            int minutes = 0;
            if (!VALID::ValueValidator::TimezoneCheckAndSetting(next.value.c_str(), minutes)) minutes = 540;
            const int row = TimeZoneRow(minutes);
            zoneRow = row < 0 ? kDefaultZoneRow : row;
            continue;
        }
        const size_t index = static_cast<size_t>(entry.text);
        wchar_t buffer[kValueChars] = {};
        if (VALID::ValueValidator::FileCheckAndSetting(next.value.c_str(), buffer, kValueChars, entry.kind)) {
            texts[index] = buffer;
        } else {
            auto fallback = defaults.find(entry.text);
            texts[index] = fallback == defaults.end() ? std::wstring() : fallback->second;
        }
    }
}

namespace STRING {

std::vector<CommandArgument> SplitCommandArguments(const std::wstring& text) {
    std::vector<CommandArgument> out;
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) break;
        CommandArgument arg;
        arg.quoted = text[i] == L'"';
        bool inQuotes = false;
        while (i < n && (inQuotes || !IsBlank(text[i]))) {
            if (text[i] == L'\\') {
                size_t count = 0;
                while (i < n && text[i] == L'\\') {
                    ++count;
                    ++i;
                }
                if (i < n && text[i] == L'"') {
                    arg.value.append(count / 2, L'\\');
                    if (count % 2) {
                        arg.value += L'"';
                        ++i;
                    }
                } else {
                    arg.value.append(count, L'\\');
                }
            } else if (text[i] == L'"') {
                // Inside quotes, "" is one quote character.
                if (inQuotes && i + 1 < n && text[i + 1] == L'"') {
                    arg.value += L'"';
                    i += 2;
                } else {
                    inQuotes = !inQuotes;
                    ++i;
                }
            } else {
                arg.value += text[i++];
            }
        }
        out.push_back(std::move(arg));
    }
    return out;
}

}  // namespace STRING
