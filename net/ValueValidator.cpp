#include "ValueValidator.h"

#include <windows.h>
#include <shlwapi.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "foundation/ProgramState.h"
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "net/HostNameCheck.h"
#include "net/IPAddrConverter.h"

namespace VALID {

namespace {

const wchar_t kException[] = L"例外発生";

#define VV_NAME(fn) L"VALID::ValueValidator::" fn

const wchar_t* OrEmpty(const wchar_t* text) { return text ? text : L""; }

// Rows of texts that a cell may hold instead of a value; nullptr ends a row.
const wchar_t* const kSpecialTexts[10][5] = {
    {L"", nullptr},
    {L"", nullptr},
    {L"", nullptr},
    {nullptr},
    {L"", nullptr},
    {L"", nullptr},
    {L"Time Out", L"Unreachable", L"TTL Expired", nullptr},
    {L"", nullptr},
    {L"", nullptr},
    {L"UTC", nullptr},
};

const wchar_t* NumberCodeText(int code) {
    switch (code) {
    case NUMBER_OK: return L"エラーなし";
    case NUMBER_NOT_NUMBER: return L"数値以外";
    case NUMBER_OUT_OF_RANGE: return L"数値範囲オーバー";
    default: return L"不明なエラー";
    }
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsHexDigit(wchar_t c) {
    return IsDigit(c) || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}
int TwoDigits(const wchar_t* p) { return (p[0] - L'0') * 10 + (p[1] - L'0'); }

bool IsLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

// The address of a text, read as it is.
IP::IPAddr AddressOf(const wchar_t* text) { return IP::IPAddr(OrEmpty(text), IP::PAD_NONE); }

template <typename Check>
std::vector<std::wstring> Filter(const wchar_t* name, const std::vector<std::wstring>& texts, Check check) {
    try {
        std::vector<std::wstring> out;
        out.reserve(texts.size());
        for (const auto& t : texts)
            if (check(t)) out.push_back(t);
        return out;
    } catch (...) {
        SYSTEM::Trace(name, __LINE__, kException);
        return {};
    }
}

// Copies a path with its terminator into a caller's buffer, or refuses it.
bool StorePath(const std::wstring& path, wchar_t* target, size_t targetSize) {
    if (!target || path.size() + 1 > targetSize) return false;
    std::wmemset(target, L'\0', path.size() + 1);
    std::wmemcpy(target, path.data(), path.size());
    return true;
}

// The shell's path functions take at most MAX_PATH characters.
bool FitsPathCall(const std::wstring& path) { return path.size() < MAX_PATH; }

// One part of a time-zone text as a number: optional leading blanks and
// sign, a decimal number, optional trailing blanks; nothing else.
bool ReadTimezoneNumber(const std::wstring& part, double& value) {
    if (part.empty()) return false;
    const wchar_t* begin = part.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    value = std::wcstod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(value)) return false;
    while (*end == L' ' || *end == L'\t') ++end;
    return *end == L'\0';
}

}  // namespace

const std::vector<int>& ValueValidator::TimezoneOffsets() {
    static const std::vector<int> offsets = {840,  780,  765,  720,  690,  660,  630,  600,  570,  540,
                                             525,  480,  420,  390,  360,  345,  330,  300,  270,  240,
                                             210,  180,  120,  60,   0,    -60,  -120, -180, -210, -240,
                                             -270, -300, -360, -420, -480, -540, -570, -600, -660, -720};
    return offsets;
}

bool ValueValidator::IsShortText(const wchar_t* text) { return std::wcslen(OrEmpty(text)) < 256; }

bool ValueValidator::IsNetBiosName(const wchar_t* text, size_t length) {
    text = OrEmpty(text);
    const size_t size = std::wcslen(text);
    const size_t head = length < size ? length : size;
    bool allDots = true, allBlanks = true;
    for (size_t i = 0; i < head; ++i) {
        if (text[i] != L'.') allDots = false;
        if (text[i] != L' ') allBlanks = false;
    }
    if (allDots || allBlanks) return false;
    if (size == 0 || size >= 21) return false;
    return std::wcspbrk(text, L"%*=+[]\\|;:\",<>/") == nullptr;
}

bool ValueValidator::IsFileName(const wchar_t* text) {
    static const wchar_t* const forbiddenParts[] = {
        L"CON.",  L"PRN.",  L"AUX.",  L"NUL.",  L"COM1.", L"COM2.", L"COM3.", L"COM4.", L"COM5.", L"COM6.",
        L"COM7.", L"COM8.", L"COM9.", L"LPT1.", L"LPT2.", L"LPT3.", L"LPT4.", L"LPT5.", L"LPT6.", L"LPT7.",
        L"LPT8.", L"LPT9.", L"*",     L"|",     L"\"",    L"<",     L">",     L"^",     L"?"};
    text = OrEmpty(text);
    const size_t size = std::wcslen(text);
    if (size == 0) return true;
    if (size >= 260) return false;
    if (text[size - 1] == L'.' || text[size - 1] == L' ') return false;
    for (const wchar_t* part : forbiddenParts)
        if (std::wcsstr(text, part)) return false;
    return true;
}

bool ValueValidator::IsPlainFileName(const wchar_t* text) {
    return IsFileName(text) && std::wcspbrk(OrEmpty(text), L"\\/:") == nullptr;
}

int ValueValidator::IsNumberText(const wchar_t* text) {
    text = OrEmpty(text);
    if (!*text) return NUMBER_NOT_NUMBER;
    unsigned long long value = 0;
    bool tooLarge = false;
    for (const wchar_t* p = text; *p; ++p) {
        if (!IsDigit(*p)) return NUMBER_NOT_NUMBER;
        if (!tooLarge) {
            value = value * 10 + static_cast<unsigned>(*p - L'0');
            if (value > 2147483647ULL) tooLarge = true;
        }
    }
    return tooLarge ? NUMBER_OUT_OF_RANGE : NUMBER_OK;
}

bool ValueValidator::IsDateTimeText(const wchar_t* text) {
    try {
        text = OrEmpty(text);
        const size_t size = std::wcslen(text);
        if (size == 0) return true;
        if (size != 19) return false;
        const wchar_t* t = text;
        // Year 1900-9999.
        if (!((t[0] == L'1' && t[1] == L'9') || (t[0] >= L'2' && t[0] <= L'9' && IsDigit(t[1])))) return false;
        if (!IsDigit(t[2]) || !IsDigit(t[3]) || t[4] != L'/') return false;
        // Month 01-12, day 01-31.
        if (!((t[5] == L'0' && t[6] >= L'1' && t[6] <= L'9') || (t[5] == L'1' && t[6] >= L'0' && t[6] <= L'2')))
            return false;
        if (t[7] != L'/') return false;
        if (!((t[8] == L'0' && t[9] >= L'1' && t[9] <= L'9') || ((t[8] == L'1' || t[8] == L'2') && IsDigit(t[9])) ||
              (t[8] == L'3' && (t[9] == L'0' || t[9] == L'1'))))
            return false;
        // Any one character but a line end between date and time.
        if (t[10] == L'\n' || t[10] == L'\r' || t[10] == 0x2028 || t[10] == 0x2029) return false;
        // hh:mm:ss
        if (!(((t[11] == L'0' || t[11] == L'1') && IsDigit(t[12])) || (t[11] == L'2' && t[12] >= L'0' && t[12] <= L'3')))
            return false;
        if (t[13] != L':' || t[16] != L':') return false;
        if (!(t[14] >= L'0' && t[14] <= L'5' && IsDigit(t[15]))) return false;
        if (!(t[17] >= L'0' && t[17] <= L'5' && IsDigit(t[18]))) return false;

        static const int daysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int year = TwoDigits(t) * 100 + TwoDigits(t + 2);
        const int month = TwoDigits(t + 5);
        const int day = TwoDigits(t + 8);
        int limit = daysInMonth[month - 1];
        if (month == 2 && IsLeapYear(year)) limit = 29;
        return day <= limit;
    } catch (...) {
        SYSTEM::Trace(VV_NAME(L"IsDateTimeText"), __LINE__, kException);
        return false;
    }
}

bool ValueValidator::IsNotSpecialText(const wchar_t* text, int row) {
    if (row < 0 || row >= 10) return true;
    text = OrEmpty(text);
    for (const wchar_t* special : kSpecialTexts[row]) {
        if (!special) break;
        if (std::wcscmp(text, special) == 0) return false;
    }
    return true;
}

bool ValueValidator::ValidateByType(int type, wchar_t* text, size_t length, int max, int min) {
    try {
        if (!text) return false;
        switch (type) {
        case TYPE_NUMBER: {
            std::wstring digits;
            for (size_t i = 0; i < length && text[i]; ++i)
                if (IsDigit(text[i])) digits += text[i];
            if (digits.empty() || IsNumberText(digits.c_str()) != NUMBER_OK) return false;
            const int value = static_cast<int>(std::wcstol(digits.c_str(), nullptr, 10));
            if (value < min || value > max) return false;
            const std::wstring normalised = std::to_wstring(value);
            // The buffer holds `length` characters with the terminator.
            if (normalised.size() + 1 > length) return false;
            std::wmemcpy(text, normalised.c_str(), normalised.size() + 1);
            return true;
        }
        case TYPE_IPV4: {
            auto a = AddressOf(text);
            return a.valid && a.family == AF_INET;
        }
        case TYPE_IPV6: {
            auto a = AddressOf(text);
            return a.valid && a.family == AF_INET6;
        }
        case TYPE_HOST: return IP::IsValidHostName(text);
        case TYPE_ADDR_OR_HOST: return AddressOf(text).valid || IP::IsValidHostName(text);
        case TYPE_NETBIOS: return IsNetBiosName(text, length);
        case TYPE_SHORT_TEXT: return IsShortText(text);
        case TYPE_FILE_NAME: return IsFileName(text);
        case TYPE_PLAIN_FILE_NAME: return IsPlainFileName(text);
        case TYPE_ANY: return true;
        case TYPE_ADDRESS: return AddressOf(text).valid;
        default: return false;
        }
    } catch (...) {
        SYSTEM::Trace(VV_NAME(L"ValidateByType"), __LINE__, kException);
        return false;
    }
}

bool ValueValidator::ValidateTextIp(const wchar_t* text, int mode, int& kind, bool acceptSpecials) {
    try {
        if (mode == SEARCH_ROUTE) {
            if (acceptSpecials && !IsNotSpecialText(text, SPECIAL_ROUTE_ADDRESS)) {
                kind = 1;
                return true;
            }
            return AddressOf(text).valid;
        }
        if (kind != 0 && kind != 1) return false;
        if (acceptSpecials && !IsNotSpecialText(text, SPECIAL_ADDRESS)) return true;
        auto a = AddressOf(text);
        return a.valid && a.family == (kind == 0 ? AF_INET : AF_INET6);
    } catch (...) {
        SYSTEM::Trace(VV_NAME(L"ValidateTextIp"), __LINE__, kException);
        return false;
    }
}

bool ValueValidator::ValidateTextHost(const wchar_t* text, int mode, bool acceptSpecials) {
    try {
        const int row = mode == SEARCH_ROUTE ? SPECIAL_ROUTE_HOST : SPECIAL_HOST;
        if (acceptSpecials && !IsNotSpecialText(text, row)) return true;
        return IP::IsValidHostName(OrEmpty(text));
    } catch (...) {
        SYSTEM::Trace(VV_NAME(L"ValidateTextHost"), __LINE__, kException);
        return false;
    }
}

bool ValueValidator::ValidateTextMac(const wchar_t* text, bool acceptSpecials) {
    if (acceptSpecials && !IsNotSpecialText(text, SPECIAL_MAC)) return true;
    text = OrEmpty(text);
    if (std::wcslen(text) != 17) return false;
    for (int i = 0; i < 17; ++i) {
        if (i % 3 == 2) {
            if (text[i] != L'-') return false;
        } else if (!IsHexDigit(text[i])) {
            return false;
        }
    }
    return true;
}

bool ValueValidator::ValidateTextVendor(const wchar_t* text, bool acceptSpecials) {
    if (acceptSpecials && !IsNotSpecialText(text, SPECIAL_VENDOR)) return true;
    return *OrEmpty(text) != L'\0';
}

bool ValueValidator::ValidateTextGrpOs(const wchar_t* text, bool acceptSpecials) {
    if (acceptSpecials && !IsNotSpecialText(text, SPECIAL_GROUP_OS)) return true;
    return *OrEmpty(text) != L'\0';
}

bool ValueValidator::ValidateTextNumber(const wchar_t* text, int row, bool acceptSpecials) {
    if (acceptSpecials && !IsNotSpecialText(text, row)) return true;
    const int code = IsNumberText(text);
    if (code == NUMBER_OK) return true;
    SYSTEM::Trace(VV_NAME(L"ValidateTextNumber"), __LINE__, NumberCodeText(code));
    return false;
}

std::vector<std::wstring> ValueValidator::ValidateIpVec(const std::vector<std::wstring>& texts, int mode, int& kind,
                                                       bool acceptSpecials) {
    return Filter(VV_NAME(L"ValidateIpVec"), texts,
                  [&](const std::wstring& t) { return ValidateTextIp(t.c_str(), mode, kind, acceptSpecials); });
}

std::vector<std::wstring> ValueValidator::ValidateHostVec(const std::vector<std::wstring>& texts, int mode,
                                                         bool acceptSpecials) {
    return Filter(VV_NAME(L"ValidateHostVec"), texts,
                  [&](const std::wstring& t) { return ValidateTextHost(t.c_str(), mode, acceptSpecials); });
}

std::vector<std::wstring> ValueValidator::ValidateMacVec(const std::vector<std::wstring>& texts, bool acceptSpecials) {
    return Filter(VV_NAME(L"ValidateMacVec"), texts,
                  [&](const std::wstring& t) { return ValidateTextMac(t.c_str(), acceptSpecials); });
}

std::vector<std::wstring> ValueValidator::ValidateVendorVec(const std::vector<std::wstring>& texts,
                                                           bool acceptSpecials) {
    return Filter(VV_NAME(L"ValidateVendorVec"), texts,
                  [&](const std::wstring& t) { return ValidateTextVendor(t.c_str(), acceptSpecials); });
}

bool ValueValidator::ValidateColItem(const std::wstring& cell, int column, int searchType, int& kind) {
    // Result columns of the address and host searches.
    enum { COL_IPV4 = 0, COL_NET = 1, COL_IPV6 = 2, COL_MAC = 3, COL_MAKER = 4, COL_OS = 6, COL_DOMAIN = 12,
           COL_DATE = 15 };
    // Columns of the route search.
    enum { ROUTE_NO = 0, ROUTE_ADDRESS = 1, ROUTE_HOST = 2, ROUTE_TIME = 3 };
    try {
        if (searchType == SEARCH_ROUTE) {
            const std::vector<std::wstring> one{cell};
            switch (column) {
            case ROUTE_NO: return ValidateTextNumber(cell.c_str(), SPECIAL_HOP, false);
            case ROUTE_ADDRESS: return ValidateIpVec(one, SEARCH_ROUTE, kind, true).size() == one.size();
            case ROUTE_HOST: return ValidateHostVec(one, SEARCH_ROUTE, true).size() == one.size();
            case ROUTE_TIME: return ValidateTextNumber(cell.c_str(), SPECIAL_ROUTE_TIME, true);
            default: return true;
            }
        }
        switch (column) {
        case COL_IPV4:
        case COL_IPV6: {
            const auto items = STRING::Split(cell, L",");
            int family = column == COL_IPV4 ? 0 : 1;
            return ValidateIpVec(items, 1, family, true).size() == items.size();
        }
        case COL_NET: {
            const auto items = STRING::Split(cell, L",");
            return ValidateHostVec(items, 1, true).size() == items.size();
        }
        case COL_MAC: {
            const auto items = STRING::Split(cell, L",");
            return ValidateMacVec(items, true).size() == items.size();
        }
        case COL_MAKER: {
            const auto items = STRING::Split(cell, L",");
            return ValidateVendorVec(items, true).size() == items.size();
        }
        case COL_OS:
        case COL_DOMAIN: return ValidateTextGrpOs(cell.c_str(), true);
        case COL_DATE: return IsDateTimeText(cell.c_str());
        default: return true;
        }
    } catch (...) {
        SYSTEM::Trace(VV_NAME(L"ValidateColItem"), __LINE__, kException);
        return false;
    }
}

bool ValueValidator::TimezoneCheckAndSetting(const wchar_t* text, int& minutes) {
    const wchar_t* name = VV_NAME(L"TimezoneCheckAndSetting");
    try {
        const std::wstring value(OrEmpty(text));
        if (value.size() < 3 || value.compare(0, 3, L"UTC") != 0) {
            SYSTEM::Trace(name, __LINE__, L"UTC時刻不正");
            return false;
        }
        const auto parts = STRING::SplitByChar(std::wstring_view(value).substr(3), L':');
        if (parts.empty()) {
            minutes = 0;
            return true;
        }
        if (parts.size() > 2) {
            SYSTEM::Trace(name, __LINE__, L"時刻形式不正");
            return false;
        }
        double hours = 0, mins = 0;
        if (!ReadTimezoneNumber(parts[0], hours) || (parts.size() == 2 && !ReadTimezoneNumber(parts[1], mins))) {
            SYSTEM::Trace(name, __LINE__, L"数値変換エラー");
            return false;
        }
        const double total = (std::fabs(hours) + mins / 60.0) * 60.0;
        // Far outside every offset: no conversion to int is attempted.
        if (!(std::fabs(total) < 100000.0)) {
            SYSTEM::Trace(name, __LINE__, L"補正値の範囲エラー");
            return false;
        }
        int result = static_cast<int>(total);
        if (hours < 0) result = -result;
        for (int offset : TimezoneOffsets()) {
            if (offset == result) {
                minutes = result;
                return true;
            }
        }
        SYSTEM::Trace(name, __LINE__, L"補正値の範囲エラー");
        return false;
    } catch (...) {
        SYSTEM::Trace(name, __LINE__, kException);
        return false;
    }
}

bool ValueValidator::FileCheckAndSetting(const wchar_t* text, wchar_t* target, size_t targetSize, int kind) {
    try {
        const std::wstring path(OrEmpty(text));
        switch (kind) {
        case PATH_SETTINGS_FILE: {
            if (FitsPathCall(path) && !path.empty() && PathFileExistsW(path.c_str()))
                return StorePath(path, target, targetSize);
            const std::wstring inFolder = SYSTEM::ProgramFile(path);
            if (!path.empty() && FitsPathCall(inFolder) && PathFileExistsW(inFolder.c_str()))
                return StorePath(inFolder, target, targetSize);
            return false;
        }
        case PATH_LOG_FOLDER:
            if (!path.empty() && FitsPathCall(path) && PathIsDirectoryW(path.c_str()))
                return StorePath(path, target, targetSize);
            return false;
        case PATH_LOG_FILE:
            if (!path.empty() && IsPlainFileName(path.c_str())) return StorePath(path, target, targetSize);
            return false;
        case PATH_TRACE_FILE: {
            if (!FitsPathCall(path)) return false;
            const size_t slash = path.rfind(L'\\');
            if (slash != std::wstring::npos) {
                const std::wstring folder = path.substr(0, slash);
                if (folder.empty() || !PathIsDirectoryW(folder.c_str())) return false;
            }
            if (PathFileExistsW(path.c_str()) || IsFileName(path.c_str())) return StorePath(path, target, targetSize);
            return false;
        }
        default: return false;
        }
    } catch (...) {
        SYSTEM::Trace(VV_NAME(L"FileCheckAndSetting"), __LINE__, kException);
        return false;
    }
}

}  // namespace VALID
