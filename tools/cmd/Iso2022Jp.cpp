#include "tools/cmd/Iso2022Jp.h"

#include <windows.h>

#include "foundation/StringUtil.h"

namespace CMD {

namespace {

enum class Set { Ascii, Kanji, Katakana, Unsupported };

constexpr char kEsc = 0x1B;
constexpr char kShiftOut = 0x0E;
constexpr char kShiftIn = 0x0F;

// JIS X 0208 row and cell (0x21 to 0x7E each) as Shift_JIS.
void AppendShiftJis(std::string& out, unsigned char j1, unsigned char j2) {
    unsigned char s1 = static_cast<unsigned char>(((j1 - 0x21) >> 1) + 0x81);
    if (s1 > 0x9F) s1 = static_cast<unsigned char>(s1 + 0x40);
    unsigned char s2;
    if (j1 & 1) {
        s2 = static_cast<unsigned char>(j2 + 0x1F);
        if (s2 >= 0x7F) ++s2;
    } else {
        s2 = static_cast<unsigned char>(j2 + 0x7E);
    }
    out.push_back(static_cast<char>(s1));
    out.push_back(static_cast<char>(s2));
}

}  // namespace

std::string Iso2022JpToShiftJis(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    Set set = Set::Ascii;
    bool shifted = false;  // SO: half-width katakana until SI
    for (size_t i = 0; i < in.size();) {
        const char c = in[i];
        if (c == kEsc && i + 2 < in.size()) {
            const std::string_view seq = in.substr(i + 1, 2);
            if (seq == "(B" || seq == "(J") {
                set = Set::Ascii;
                i += 3;
                continue;
            }
            if (seq == "$@" || seq == "$B") {
                set = Set::Kanji;
                i += 3;
                continue;
            }
            if (seq == "(I") {
                set = Set::Katakana;
                i += 3;
                continue;
            }
            if (seq == "$(" && i + 3 < in.size()) {
                // JIS X 0212 and others: no place in code page 932.
                set = Set::Unsupported;
                i += 4;
                continue;
            }
        }
        if (c == kShiftOut) {
            shifted = true;
            ++i;
            continue;
        }
        if (c == kShiftIn) {
            shifted = false;
            ++i;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        // Line ends and controls reset nothing but pass as they are.
        if (byte < 0x21 || byte == 0x7F || byte >= 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        if (shifted || set == Set::Katakana) {
            out.push_back(byte <= 0x5F ? static_cast<char>(byte + 0x80) : '?');
            ++i;
            continue;
        }
        if (set == Set::Ascii) {
            out.push_back(c);
            ++i;
            continue;
        }
        // Two-byte sets.
        if (i + 1 >= in.size()) {
            out.push_back('?');
            ++i;
            continue;
        }
        const auto second = static_cast<unsigned char>(in[i + 1]);
        if (set == Set::Kanji && second >= 0x21 && second <= 0x7E)
            AppendShiftJis(out, byte, second);
        else
            out.push_back('?');
        i += 2;
    }
    return out;
}

std::wstring DecodeIso2022Jp(std::string_view bytes) {
    if (bytes.empty()) return std::wstring();
    const int length = MultiByteToWideChar(50220, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (length > 0) {
        std::wstring text(static_cast<size_t>(length), L'\0');
        MultiByteToWideChar(50220, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
        return text;
    }
    const std::string sjis = Iso2022JpToShiftJis(bytes);
    try {
        return STRING::MultiByteToWide(sjis, 932);
    } catch (...) {
        return std::wstring();
    }
}

}  // namespace CMD
