#pragma once
// The settings of an unattended run as the log-mode window edits them, and
// the argument text that a scheduled task or a shortcut hands to the
// program ("-t" and the options of the command line). The text follows the
// rules by which Windows splits a command line (CommandLineToArgvW), so
// that the program reads back exactly the values written.

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "foundation/StringUtil.h"

// The 40 time zones the window offers, "UTC + 14:00" to "UTC - 12:00";
// row r has the offset VALID::ValueValidator::TimezoneOffsets()[r].
const std::vector<std::wstring>& TimeZoneTexts();
// The offset in minutes of a row (row 9, "UTC + 09:00", for a row outside
// the table).
int TimeZoneMinutes(int row);
// The row of an offset in minutes; -1 when no row has it.
int TimeZoneRow(int minutes);

// One switch of the argument text.
struct LogmodeSwitch {
    // The value a switch takes (the kinds of VALID::ValueValidator::
    // FileCheckAndSetting, and the time zone).
    enum Kind { NO_VALUE = 0, SETTINGS_FILE = 1, LOG_FOLDER = 2, LOG_FILE = 3, TRACE_FILE = 4, TIME_ZONE = 5 };
    int flag;
    Kind kind;
    int text;  // index of the record's string; -1 for none
};

// Switch text -> switch, each switch in its "/" and its "-" form, ordered by
// the text ("-a" ... "-z" before "/a" ... "/z").
const std::map<std::wstring, LogmodeSwitch>& LogmodeSwitchTable();

class LogmodeSettings {
public:
    enum Flag { FOLDER = 0, NAME = 1, APPEND = 2, SETTINGS = 3, ZONE = 4, DEBUG = 5, FLAG_COUNT = 6 };
    enum Text { LOG_FOLDER = 0, LOG_FILE = 1, SETTINGS_FILE = 2, TRACE_FILE = 3, TEXT_COUNT = 4 };
    static constexpr int kDefaultZoneRow = 9;
    static constexpr size_t kValueChars = 260;

    // The defaults: the program folder, "corvale5.log", the settings file
    // of this run, no trace file; only the name flag set; row 9.
    LogmodeSettings();

    // "-t" and every set switch in table order, each value quoted.
    std::wstring BuildArguments() const;
    // Clears the switches and reads an argument text back. A switch whose
    // value is missing stays set with its default; a value that fails its
    // check takes the default (a time zone: row 9).
    void ParseArguments(const wchar_t* text, size_t length);

    // Index -> default text of the strings that have one.
    static std::map<int, std::wstring> DefaultTexts();

    std::array<std::wstring, TEXT_COUNT> texts;
    std::array<unsigned char, FLAG_COUNT> flags{};
    int zoneRow = kDefaultZoneRow;
};

namespace STRING {
// QuoteArgument: foundation/StringUtil.h.

// One argument of a command line split by the rules of CommandLineToArgvW
// (outside the program name): the value, and whether its text began with a
// double quote.
struct CommandArgument {
    std::wstring value;
    bool quoted = false;
};
std::vector<CommandArgument> SplitCommandArguments(const std::wstring& text);
}  // namespace STRING
