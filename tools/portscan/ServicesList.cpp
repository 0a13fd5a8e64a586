#include "ServicesList.h"

#include <windows.h>

#include <fstream>

#include "foundation/StringUtil.h"

namespace PORTSCAN {

namespace {

bool IsFieldBlank(char c) { return c == ' ' || c == '\t'; }

// True when `line` begins with `prefix`, compared without case.
bool StartsWithNoCase(const std::wstring& line, const std::wstring& prefix) {
    if (prefix.size() > line.size()) return false;
    if (prefix.empty()) return true;
    return CompareStringOrdinal(line.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring ServicesList::DefaultPath() {
    wchar_t folder[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return L"";
    return std::wstring(folder) + L"\\drivers\\etc\\services";
}

bool ServicesList::FormatLine(const std::string& fileLine, std::string& listLine) {
    size_t pos = 0;
    while (pos < fileLine.size() && fileLine[pos] == '\t') ++pos;
    while (pos < fileLine.size() && fileLine[pos] == ' ') ++pos;
    std::string line = fileLine.substr(pos);
    if (!line.empty() && line[0] == '#') return false;
    line = line.substr(0, line.find('\n'));
    line = line.substr(0, line.find('\r'));
    if (line.empty()) return false;

    const size_t hash = line.find('#');
    const bool hasComment = hash != std::string::npos;
    const std::string comment = hasComment ? line.substr(hash) : std::string();
    // The fields are taken from the text before the comment.
    const std::string fields = hasComment ? line.substr(0, hash) : line;
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < fields.size() && tokens.size() < 2) {
        while (i < fields.size() && IsFieldBlank(fields[i])) ++i;
        const size_t start = i;
        while (i < fields.size() && !IsFieldBlank(fields[i])) ++i;
        if (i > start) tokens.push_back(fields.substr(start, i - start));
    }
    if (tokens.size() < 2) return false;
    const std::string port = tokens[1].substr(0, tokens[1].find('/'));

    std::string name = tokens[0];
    if (name.size() < 15) name.append(15 - name.size(), ' ');
    std::string portField = port;
    if (portField.size() < 6) portField.insert(0, 6 - portField.size(), ' ');
    listLine = name + portField + "  " + comment;
    return true;
}

std::vector<std::wstring> ServicesList::Read(const std::wstring& path) {
    std::vector<std::wstring> lines;
    std::ifstream in(path.c_str());
    if (!in) return lines;
    std::string fileLine, listLine;
    while (std::getline(in, fileLine)) {
        if (!FormatLine(fileLine, listLine)) continue;
        std::wstring wide;
        try {
            wide = STRING::FromAnsi(listLine);
        } catch (...) {
            continue;
        }
        bool known = false;
        for (const auto& existing : lines) {
            if (StartsWithNoCase(existing, wide)) {
                known = true;
                break;
            }
        }
        if (!known) lines.push_back(std::move(wide));
    }
    return lines;
}

bool ServicesList::PortOfLine(const std::wstring& listLine, int& port) {
    size_t i = 0;
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    auto skipField = [&] {
        while (i < listLine.size() && blank(listLine[i])) ++i;
        const size_t start = i;
        while (i < listLine.size() && !blank(listLine[i])) ++i;
        return listLine.substr(start, i - start);
    };
    skipField();
    const std::wstring field = skipField();
    if (field.empty() || field.size() > 5) return false;
    int value = 0;
    for (wchar_t c : field) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + (c - L'0');
    }
    if (value > 65535) return false;
    port = value;
    return true;
}

}  // namespace PORTSCAN
