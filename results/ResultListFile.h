#pragma once
// The text layout of a saved result list: a header line, a key line and one
// line per row, fields joined by a delimiter and wrapped in a quote string.
// A quote inside a quoted field is written twice and read back as one.

#include <cstdio>
#include <string>
#include <vector>

namespace RESULTLIST {

struct ListFileFormat {
    std::vector<std::string> delimiters{"\t"};  // saving uses the first
    std::string quote;                           // "", "\"" or "'"
    bool collapse = false;                       // a run of delimiters counts as one
};

// "# IP Search Result" or "# Route Search Result".
const char* HeaderLine(int mode);
// quote + text (each quote doubled) + quote; the text alone without a quote.
std::string QuoteField(const std::string& text, const std::string& quote);
// The same appended to `line`.
void AppendQuotedField(std::string& line, const std::string& text, const std::string& quote);
// Fields joined by the delimiter, no line end.
std::string JoinFields(const std::vector<std::string>& fields, const std::string& delimiter);
// Splits one line (without its line end). A field that begins with the
// quote runs to its closing quote (a doubled quote inside is one quote
// character); text after the closing quote up to the next delimiter belongs
// to it. False when a quoted field is not closed.
bool SplitLine(const std::string& line, const ListFileFormat& format, std::vector<std::string>& fields);
// Reads one whole line of any length, without its CR LF or LF (given in
// `ending` when asked for; empty at the end of the file). False at the end
// of the file when nothing was read.
bool ReadLine(std::FILE* file, std::string& line, std::string* ending = nullptr);
// Reads the line of one row and splits it. A quoted field that holds line
// breaks runs on over the following lines, their line ends kept in the
// field. False at the end of the file when nothing was read; `closed` is
// false when a quoted field is still open at the end of the file.
bool ReadFields(std::FILE* file, const ListFileFormat& format, std::string& record, std::vector<std::string>& fields,
                bool& closed);
// True when a text cannot stand unquoted in a line: it holds the delimiter
// or a line break.
bool NeedsQuote(const std::string& text, const std::string& delimiter);

}  // namespace RESULTLIST
