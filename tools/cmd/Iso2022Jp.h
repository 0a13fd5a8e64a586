#pragma once
// ISO-2022-JP (as mail and WHOIS servers send Japanese text) to UTF-16.
// The system's code page 50220 is used where it exists; where it does not
// (Wine), the escapes are turned into Shift_JIS bytes of code page 932 here.

#include <string>
#include <string_view>

namespace CMD {

// ISO-2022-JP bytes as code page 932 bytes: ESC ( B and ESC ( J give ASCII,
// ESC $ @ and ESC $ B two-byte JIS X 0208, ESC ( I and SO/SI half-width
// katakana. A character of a set code page 932 lacks becomes "?".
std::string Iso2022JpToShiftJis(std::string_view bytes);

// The text of ISO-2022-JP bytes: through code page 50220 when the system
// has it, else through the conversion above and code page 932.
std::wstring DecodeIso2022Jp(std::string_view bytes);

}  // namespace CMD
