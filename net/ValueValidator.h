#pragma once
// The input checks of the program: numbers with limits, addresses, host,
// computer and workgroup names, MAC addresses, vendor names, file names,
// dates, the cells of a result list being loaded, the time-zone correction
// of dated log names and the paths of the start-up options.
//
// Windows and workers that check input derive from ValueValidator to call
// the checks unqualified. No check throws: an exception inside one is traced
// as "例外発生" under the check's name and turns into a refusal. A null text
// counts as the empty text.

#include <cstddef>
#include <string>
#include <vector>

namespace VALID {

// Results of IsNumberText.
enum NUMBER_CODE { NUMBER_OK = 0, NUMBER_NOT_NUMBER = 1, NUMBER_OUT_OF_RANGE = 2 };

// Types of ValidateByType.
enum VALUE_TYPE {
    TYPE_NUMBER = 0,      // digits kept, limits checked, the number written back
    TYPE_IPV4 = 1,
    TYPE_IPV6 = 2,
    TYPE_HOST = 3,
    TYPE_ADDR_OR_HOST = 4,
    TYPE_NETBIOS = 5,
    TYPE_SHORT_TEXT = 6,
    TYPE_FILE_NAME = 7,
    TYPE_PLAIN_FILE_NAME = 8,
    TYPE_ANY = 9,
    TYPE_ADDRESS = 10,
};

// Rows of the special-text table: texts that a cell may hold instead of a
// value (an empty cell, the route search's "Time Out", ...).
enum SPECIAL_ROW {
    SPECIAL_ADDRESS = 0,
    SPECIAL_HOST = 1,
    SPECIAL_MAC = 2,
    SPECIAL_HOP = 3,
    SPECIAL_ROUTE_ADDRESS = 4,
    SPECIAL_ROUTE_HOST = 5,
    SPECIAL_ROUTE_TIME = 6,
    SPECIAL_VENDOR = 7,
    SPECIAL_GROUP_OS = 8,
    SPECIAL_UTC = 9,
};

// Kinds of FileCheckAndSetting: the paths of options /i, /f, /l and /d.
enum PATH_KIND { PATH_SETTINGS_FILE = 1, PATH_LOG_FOLDER = 2, PATH_LOG_FILE = 3, PATH_TRACE_FILE = 4 };

// Search types of ValidateColItem; 2 is the route search.
enum SEARCH_TYPE { SEARCH_WORKGROUP = 0, SEARCH_PING = 1, SEARCH_ROUTE = 2 };

class ValueValidator {
public:
    // Shorter than 256 characters.
    static bool IsShortText(const wchar_t* text);
    // A computer or workgroup name: 1 to 20 characters, not only dots or
    // only blanks among its first `length`, none of % * = + [ ] \ | ; : " , < > /
    static bool IsNetBiosName(const wchar_t* text, size_t length);
    // Empty, or under 260 characters, not ending in '.' or ' ', without a
    // device name part ("CON." ...) or any of * | " < > ^ ?
    static bool IsFileName(const wchar_t* text);
    // IsFileName without any folder or drive part.
    static bool IsPlainFileName(const wchar_t* text);
    // NUMBER_OK for decimal digits that fit a 32-bit signed number.
    static int IsNumberText(const wchar_t* text);
    // Empty, or "YYYY/MM/DD hh:mm:ss" (any one character between date and
    // time) naming a real day from 1900 on.
    static bool IsDateTimeText(const wchar_t* text);
    // False when the text is one of the special texts of the row.
    static bool IsNotSpecialText(const wchar_t* text, int row);

    // Checks a text by VALUE_TYPE. `length` is the size of the buffer in
    // characters, terminator included; type 0 rewrites the buffer with the
    // normalised number and refuses a number that would not fit.
    static bool ValidateByType(int type, wchar_t* text, size_t length, int max, int min);

    // Cells of a result list. mode 2 is the route search; elsewhere kind
    // says the family (0 IPv4, 1 IPv6).
    static bool ValidateTextIp(const wchar_t* text, int mode, int& kind, bool acceptSpecials);
    static bool ValidateTextHost(const wchar_t* text, int mode, bool acceptSpecials);
    // Six pairs of hexadecimal digits joined by hyphens.
    static bool ValidateTextMac(const wchar_t* text, bool acceptSpecials);
    static bool ValidateTextVendor(const wchar_t* text, bool acceptSpecials);
    static bool ValidateTextGrpOs(const wchar_t* text, bool acceptSpecials);
    static bool ValidateTextNumber(const wchar_t* text, int row, bool acceptSpecials);

    // The texts that pass, in their order; a list is valid when nothing was
    // dropped.
    static std::vector<std::wstring> ValidateIpVec(const std::vector<std::wstring>& texts, int mode, int& kind,
                                                   bool acceptSpecials);
    static std::vector<std::wstring> ValidateHostVec(const std::vector<std::wstring>& texts, int mode,
                                                     bool acceptSpecials);
    static std::vector<std::wstring> ValidateMacVec(const std::vector<std::wstring>& texts, bool acceptSpecials);
    static std::vector<std::wstring> ValidateVendorVec(const std::vector<std::wstring>& texts, bool acceptSpecials);

    // One cell of a result list file by its column (the result columns, or
    // for the route search No., address, host name and response time).
    static bool ValidateColItem(const std::wstring& cell, int column, int searchType, int& kind);

    // "UTC", "UTC+9", "UTC-3:30", "UTC+5.75": the correction in minutes, when
    // it is one of the offered time zones.
    static bool TimezoneCheckAndSetting(const wchar_t* text, int& minutes);
    // Checks the path of a start-up option and copies it into the caller's
    // buffer of `targetSize` characters; a path that does not fit is refused
    // and the buffer left as it was.
    static bool FileCheckAndSetting(const wchar_t* text, wchar_t* target, size_t targetSize, int kind);

    // The 40 accepted time-zone corrections in minutes, from +14:00 to -12:00.
    static const std::vector<int>& TimezoneOffsets();
};

}  // namespace VALID
