#pragma once
// The page that a list is shown in by the browser: head, a table with one
// header row and the data rows, and a footer, as narrow text in the ANSI
// code page with CR LF line ends. Texts from a list are escaped before they
// are converted. The result list export and the port scan export write it.

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ServiceSlot.h"

namespace HTML {

// & < > " ' as character references.
std::wstring Escape(std::wstring_view text);
// Escaped and converted to the ANSI code page.
std::string EscapedAnsi(std::wstring_view text);
// The same appended to `out`.
void AppendEscapedAnsi(std::string& out, std::wstring_view text);

// Everything up to the table body: doctype, head with the Shift_JIS
// declaration and the title "Corvale", the rule and the table's start.
std::string PageHead();
// One row; each cell already escaped (a link is made by Link).
std::string TableRow(const std::vector<std::string>& cells, bool header);
void AppendTableRow(std::string& out, const std::vector<std::string>& cells, bool header);
// "<a href=\"target\" target=\"_blank\">text</a>"; both already escaped.
std::string Link(const std::string& target, const std::string& text);
// The end of the table, the footer with the program's address and the end
// of the page.
std::string PageFoot();

// The file calls a page write makes, replaceable for tests.
class PageFileApi {
public:
    virtual ~PageFileApi() = default;
    virtual bool Write(HANDLE file, const char* data, DWORD size) = 0;
    virtual bool Close(HANDLE file) = 0;
};
class PlatformPageFileApi : public PageFileApi {
public:
    bool Write(HANDLE file, const char* data, DWORD size) override;
    bool Close(HANDLE file) override;
};
// The file calls every page write uses: the platform's unless a test put
// others in.
using PageFileSlot = SYSTEM::ServiceSlot<PageFileApi, PlatformPageFileApi>;

// A page file being written: created (replacing an earlier one) on
// construction, written in large pieces, checked when finished. A page that
// is not finished, or whose writing failed, is removed: a truncated page is
// never left to be opened as a whole one.
class PageFile {
public:
    // Throws L"ファイルの作成に失敗しました。" when the file cannot be created.
    explicit PageFile(std::wstring path);
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    // Appends to the page; writes out once enough is gathered.
    std::string& Buffer() { return _buffer; }
    void Flush(bool always = false);
    // Writes the rest and closes the file; throws
    // L"ファイルの作成に失敗しました。" when a write or the close failed.
    void Finish();

private:
    void _discard();
    std::wstring _path;
    HANDLE _file = INVALID_HANDLE_VALUE;
    std::shared_ptr<PageFileApi> _api;
    std::string _buffer;
    bool _failed = false;
};

extern const wchar_t kCreateFailed[];

}  // namespace HTML
