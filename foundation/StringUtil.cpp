#include "StringUtil.h"

#include <algorithm>
#include <sstream>

namespace STRING {

namespace {

template <typename Ch>
std::basic_string_view<Ch> UpToNul(std::basic_string_view<Ch> text) {
    auto pos = text.find(Ch(0));
    return pos == std::basic_string_view<Ch>::npos ? text : text.substr(0, pos);
}

template <typename Ch>
std::vector<std::basic_string<Ch>> SplitByCharT(std::basic_string_view<Ch> text, Ch separator) {
    std::vector<std::basic_string<Ch>> out;
    std::basic_istringstream<Ch> in{std::basic_string<Ch>(UpToNul(text))};
    std::basic_string<Ch> field;
    while (std::getline(in, field, separator)) out.push_back(field);
    return out;
}

template <typename Ch>
std::basic_string<Ch> ReplaceAllT(std::basic_string_view<Ch> text, std::basic_string_view<Ch> from,
                                  std::basic_string_view<Ch> to) {
    std::basic_string<Ch> out(text);
    if (from.empty()) return out;
    size_t pos = 0;
    while ((pos = out.find(from, pos)) != std::basic_string<Ch>::npos) {
        out.replace(pos, from.size(), to);
        pos += to.size();
    }
    return out;
}

template <typename Ch>
std::basic_string<Ch> TrimT(std::basic_string_view<Ch> text) {
    auto blank = [](Ch c) { return c == Ch(' ') || c == Ch('\t') || c == Ch('\r') || c == Ch('\n'); };
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return std::basic_string<Ch>(text.substr(b, e - b));
}

}  // namespace

std::string WideToMultiByte(std::wstring_view text, UINT codePage) {
    std::string out;
    WideToMultiByte(text, codePage, out);
    return out;
}

void WideToMultiByte(std::wstring_view text, UINT codePage, std::string& out) {
    out.clear();
    text = UpToNul(text);
    if (text.empty()) return;
    int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) throw CONVERSION_FAILED;
    out.resize(static_cast<size_t>(n));
    if (WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                            nullptr) != n)
        throw CONVERSION_FAILED;
}

std::wstring MultiByteToWide(std::string_view text, UINT codePage) {
    text = UpToNul(text);
    if (text.empty()) return {};
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) throw CONVERSION_FAILED;
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n) != n)
        throw CONVERSION_FAILED;
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    if (UpToNul(utf8).empty()) return {};
    return WideToMultiByte(MultiByteToWide(utf8, CP_UTF8), CP_THREAD_ACP);
}

std::vector<std::wstring> SplitByChar(std::wstring_view text, wchar_t separator) {
    return SplitByCharT(text, separator);
}
std::vector<std::string> SplitByChar(std::string_view text, char separator) { return SplitByCharT(text, separator); }

std::vector<std::wstring> Split(std::wstring_view text, std::wstring_view separator) {
    std::vector<std::wstring> out;
    if (separator.empty()) {
        if (!text.empty()) out.emplace_back(text);
        return out;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        size_t hit = text.find(separator, pos);
        if (hit == std::wstring_view::npos) hit = text.size();
        out.emplace_back(text.substr(pos, hit - pos));
        pos = hit + separator.size();
    }
    return out;
}

std::list<std::wstring> SplitToList(std::wstring_view text, std::wstring_view separator) {
    std::list<std::wstring> out;
    for (auto& piece : Split(text, separator))
        if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

std::vector<std::string> SplitQuoted(std::string_view line) {
    std::vector<std::string> out;
    std::string field;
    size_t quotes = 0;
    for (char c : line) {
        if (c == '"') {
            ++quotes;
            field += c;
        } else if (c == ',' && quotes % 2 == 0) {
            if (field.size() > 2 && field.front() == '"' && field.back() == '"')
                field = field.substr(1, field.size() - 2);
            out.push_back(field);
            field.clear();
            if (out.size() == 4) break;
        } else {
            field += c;
        }
    }
    return out;
}

std::wstring ReplaceChar(std::wstring_view text, wchar_t from, wchar_t to) {
    std::wstring out(UpToNul(text));
    std::replace(out.begin(), out.end(), from, to);
    return out;
}

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to) {
    return ReplaceAllT(text, from, to);
}
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    return ReplaceAllT(text, from, to);
}

std::wstring TruncateAt(std::wstring_view text, std::wstring_view pattern) {
    if (pattern.empty() || pattern.size() > text.size()) return std::wstring(text);
    size_t pos = text.rfind(pattern);
    if (pos == std::wstring_view::npos) return std::wstring(text);
    return std::wstring(text.substr(0, pos));
}

std::wstring Trim(std::wstring_view text) { return TrimT(text); }
std::string Trim(std::string_view text) { return TrimT(text); }

std::wstring Join(const std::list<std::wstring>& items, std::wstring_view separator) {
    std::wstring out;
    bool first = true;
    for (const auto& s : items) {
        if (!first) out += separator;
        first = false;
        out.append(s.c_str());
    }
    return out;
}

std::wstring JoinWithSeparator(std::wstring_view first, std::wstring_view separator, std::wstring_view second) {
    std::wstring out(first);
    out += separator;
    out += second;
    return out;
}

void MergeUnique(std::vector<std::wstring>& target, const std::vector<std::wstring>& source) {
    for (const auto& s : source) {
        bool present = std::any_of(target.begin(), target.end(),
                                   [&](const std::wstring& t) { return _wcsicmp(t.c_str(), s.c_str()) == 0; });
        if (!present) target.push_back(s);
    }
    std::sort(target.begin(), target.end());
    target.erase(std::unique(target.begin(), target.end()), target.end());
}

std::wstring QuoteArgument(const std::wstring& value) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : value) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out += c;
    }
    // Those before the closing quote are doubled too.
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

}  // namespace STRING
