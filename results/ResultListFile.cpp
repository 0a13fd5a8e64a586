#include "results/ResultListFile.h"

#include "foundation/StringUtil.h"
#include "results/ResultColumns.h"

namespace RESULTLIST {

namespace {

// Length of the delimiter that starts at `pos`, 0 when none does.
size_t DelimiterAt(const std::string& line, size_t pos, const ListFileFormat& format) {
    for (const auto& d : format.delimiters)
        if (!d.empty() && line.compare(pos, d.size(), d) == 0) return d.size();
    return 0;
}

}  // namespace

const char* HeaderLine(int mode) { return mode == FIND_ROUTE ? "# Route Search Result" : "# IP Search Result"; }

std::string QuoteField(const std::string& text, const std::string& quote) {
    std::string field;
    AppendQuotedField(field, text, quote);
    return field;
}

void AppendQuotedField(std::string& line, const std::string& text, const std::string& quote) {
    if (quote.empty()) {
        line += text;
        return;
    }
    line += quote;
    size_t from = 0;
    for (size_t at = text.find(quote); at != std::string::npos; at = text.find(quote, from)) {
        line.append(text, from, at - from);
        line += quote;
        line += quote;
        from = at + quote.size();
    }
    line.append(text, from, std::string::npos);
    line += quote;
}

std::string JoinFields(const std::vector<std::string>& fields, const std::string& delimiter) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) line += delimiter;
        line += fields[i];
    }
    return line;
}

bool SplitLine(const std::string& line, const ListFileFormat& format, std::vector<std::string>& fields) {
    fields.clear();
    const std::string& q = format.quote;
    size_t pos = 0;
    while (pos < line.size()) {
        std::string field;
        if (!q.empty() && line.compare(pos, q.size(), q) == 0) {
            pos += q.size();
            for (;;) {
                const size_t close = line.find(q, pos);
                if (close == std::string::npos) return false;
                field.append(line, pos, close - pos);
                pos = close + q.size();
                if (line.compare(pos, q.size(), q) == 0) {
                    field += q;
                    pos += q.size();
                    continue;
                }
                break;
            }
        }
        size_t len = 0;
        while (pos < line.size() && (len = DelimiterAt(line, pos, format)) == 0) field += line[pos++];
        fields.push_back(std::move(field));
        if (pos >= line.size()) break;
        pos += len;
        if (format.collapse)
            while (pos < line.size() && (len = DelimiterAt(line, pos, format)) != 0) pos += len;
    }
    return true;
}

bool ReadLine(std::FILE* file, std::string& line, std::string* ending) {
    line.clear();
    char buffer[16384];
    bool any = false, lf = false, cr = false;
    while (std::fgets(buffer, sizeof buffer, file)) {
        any = true;
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lf = true;
            break;
        }
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
        cr = true;
    }
    if (ending) {
        ending->clear();
        if (cr) ending->push_back('\r');
        if (lf) ending->push_back('\n');
    }
    return any;
}

bool ReadFields(std::FILE* file, const ListFileFormat& format, std::string& record, std::vector<std::string>& fields,
                bool& closed) {
    // A cell with more line breaks than this is taken for an unclosed quote.
    constexpr int kMaxLinesPerRow = 1024;
    std::string ending;
    closed = true;
    if (!ReadLine(file, record, &ending)) return false;
    closed = SplitLine(record, format, fields);
    std::string next, nextEnding;
    for (int lines = 1; !closed && !format.quote.empty() && !ending.empty() && lines < kMaxLinesPerRow; ++lines) {
        if (!ReadLine(file, next, &nextEnding)) break;
        record += ending;
        record += next;
        ending = nextEnding;
        closed = SplitLine(record, format, fields);
    }
    return true;
}

bool NeedsQuote(const std::string& text, const std::string& delimiter) {
    return text.find_first_of("\r\n") != std::string::npos ||
           (!delimiter.empty() && text.find(delimiter) != std::string::npos);
}

}  // namespace RESULTLIST
