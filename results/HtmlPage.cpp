#include "results/HtmlPage.h"

#include "foundation/ProgramState.h"
#include "foundation/StringUtil.h"

namespace HTML {

const wchar_t kCreateFailed[] = L"ファイルの作成に失敗しました。";

namespace {

constexpr size_t kWriteSize = 65536;

// Replaces `out` with the escaped text, keeping its room.
void EscapeInto(std::wstring_view text, std::wstring& out) {
    out.clear();
    for (wchar_t c : text) {
        switch (c) {
            case L'&': out += L"&amp;"; break;
            case L'<': out += L"&lt;"; break;
            case L'>': out += L"&gt;"; break;
            case L'"': out += L"&quot;"; break;
            case L'\'': out += L"&#39;"; break;
            default: out += c; break;
        }
    }
}

}  // namespace

std::wstring Escape(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    EscapeInto(text, out);
    return out;
}

std::string EscapedAnsi(std::wstring_view text) {
    if (text.find_first_of(L"&<>\"'") == std::wstring_view::npos) return STRING::ToAnsi(text);
    return STRING::ToAnsi(Escape(text));
}

void AppendEscapedAnsi(std::string& out, std::wstring_view text) {
    thread_local std::string converted;
    thread_local std::wstring escaped;
    if (text.find_first_of(L"&<>\"'") == std::wstring_view::npos) {
        STRING::WideToMultiByte(text, CP_ACP, converted);
    } else {
        // Into the thread's one buffer: a new text for every cell of a
        // large page cost as much as the rest of the escaping.
        EscapeInto(text, escaped);
        STRING::WideToMultiByte(escaped, CP_ACP, converted);
    }
    out += converted;
}

std::string PageHead() {
    return "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n"
           "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
           "\t<meta http-equiv=\"Content-Style-Type\" content=\"text/css\">\r\n"
           "\t<title>Corvale</title>\r\n</head>\r\n"
           "<body>\r\n<hr size=\"1\">\r\n<table border=\"1\">\r\n<tbody>\r\n";
}

void AppendTableRow(std::string& out, const std::vector<std::string>& cells, bool header) {
    out += header ? "\t<tr bgcolor=\"#cccccc\">\r\n" : "\t<tr>\r\n";
    for (const std::string& cell : cells) {
        out += "\t\t<td>";
        out += cell;
        out += "</td>\r\n";
    }
    out += "\t</tr>\r\n";
}

std::string TableRow(const std::vector<std::string>& cells, bool header) {
    std::string out;
    AppendTableRow(out, cells, header);
    return out;
}

std::string Link(const std::string& target, const std::string& text) {
    return "<a href=\"" + target + "\" target=\"_blank\">" + text + "</a>";
}

std::string PageFoot() {
    const std::string address = EscapedAnsi(SYSTEM::ProgramWebPage());
    return "</tbody>\r\n</table>\r\n<hr size=\"1\">\r\n<p align=\"right\">\r\n"
           "\t" + STRING::ToAnsi(L"Corvale5 の検索結果一覧") + "<br>\r\n"
           "\t" + Link(address, address) + "\r\n"
           "</p>\r\n</body>\r\n</html>\r\n";
}

bool PlatformPageFileApi::Write(HANDLE file, const char* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

bool PlatformPageFileApi::Close(HANDLE file) { return CloseHandle(file) != FALSE; }

PageFile::PageFile(std::wstring path) : _path(std::move(path)), _api(PageFileSlot::Current()) {
    _file = CreateFileW(_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (_file == INVALID_HANDLE_VALUE) throw std::wstring(kCreateFailed);
    _buffer.reserve(kWriteSize + 4096);
}

PageFile::~PageFile() {
    if (_file != INVALID_HANDLE_VALUE) _discard();
}

void PageFile::_discard() {
    if (_file != INVALID_HANDLE_VALUE) _api->Close(_file);
    _file = INVALID_HANDLE_VALUE;
    DeleteFileW(_path.c_str());
}

void PageFile::Flush(bool always) {
    if (_buffer.empty() || (!always && _buffer.size() < kWriteSize)) return;
    if (!_failed && !_api->Write(_file, _buffer.data(), static_cast<DWORD>(_buffer.size()))) _failed = true;
    _buffer.clear();
}

void PageFile::Finish() {
    Flush(true);
    const bool closed = _api->Close(_file);
    _file = INVALID_HANDLE_VALUE;
    if (_failed || !closed) {
        DeleteFileW(_path.c_str());
        throw std::wstring(kCreateFailed);
    }
}

}  // namespace HTML
