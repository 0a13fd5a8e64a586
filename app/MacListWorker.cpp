#include "app/MacListWorker.h"

#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "foundation/HttpDownload.h"
#include "foundation/ProgramState.h"
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"

namespace WORKER {

namespace {

const wchar_t* const kName = L"WORKER::MacListWorker::exec";

// Assignment (6 characters) -> organisation name, from the registry's CSV:
// the header line is skipped; a row counts when the splitter gives exactly
// three fields (kind, assignment, name: the address holds no unquoted
// comma) and the assignment has six characters. A later row of the same
// assignment wins.
std::map<std::string, std::string> CollectAssignments(std::istream& csv) {
    std::map<std::string, std::string> names;
    std::string line;
    std::getline(csv, line);
    while (std::getline(csv, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> fields = STRING::SplitQuoted(line);
        if (fields.size() != 3 || fields[1].size() != 6) continue;
        names[fields[1]] = fields[2];
    }
    return names;
}

// "AB-CD-EF=name" per assignment in key order, CRLF between them, none
// after the last.
std::string ListText(const std::map<std::string, std::string>& names) {
    std::string text;
    for (const auto& [assignment, name] : names) {
        if (!text.empty()) text += "\r\n";
        text += assignment.substr(0, 2) + '-' + assignment.substr(2, 2) + '-' + assignment.substr(4, 2) + '=' + name;
    }
    return text;
}

// A stream that could not be written: the write step failed.
struct WriteFailed {};

}  // namespace

MacListWorker::MacListWorker(std::shared_ptr<Display> display, Options options)
    : _display(std::move(display)), _options(std::move(options)) {
    if (_options.folder.empty()) _options.folder = SYSTEM::ProgramFolder();
}

std::wstring MacListWorker::ErrorText() const {
    std::lock_guard<SlimLock> lock(_errorLock);
    return _errorText;
}

void MacListWorker::RequestCancel() {
    _cancelRequested.store(true);
    _downloadCancel.Cancel();
}

std::wstring MacListWorker::_file(const wchar_t* name) const { return _options.folder + L"\\" + name; }

void MacListWorker::_show(const std::wstring& message, int step) {
    // Once the user cancelled, the dialog keeps saying so.
    if (_display && !_cancelRequested.load()) _display->Show(message, step);
}

void MacListWorker::_step() {
    if (_display) _display->StepBar();
}

void MacListWorker::_pause() const {
    if (_options.pauseMs) Sleep(_options.pauseMs);
}

void MacListWorker::_check_cancel() const {
    if (_cancelRequested.load()) throw Cancelled{};
}

void MacListWorker::exec() {
    if (!_start()) return;
    CV_TRACE(kName, L"MACリストの更新開始");
    _result = NOT_STARTED;
    try {
        _run();
    } catch (const Cancelled&) {
        CV_TRACE(kName, L"MACリストの更新キャンセル");
        _result = CANCELLED;
    } catch (...) {
        // Whatever failed, the thread goes on to its end; the result code
        // says how far it came.
        CV_TRACE(kName, L"MACリストの更新エラー");
    }
    if (_result != DONE) {
        CV_TRACE(kName, L"ストリームのクローズ/ファイル削除");
        DeleteFileW(_file(kDownloadFile).c_str());
        DeleteFileW(_file(kNewListFile).c_str());
    }
    CV_TRACE(kName, L"MACリストの更新処理完了");
    SetDone();
}

void MacListWorker::_run() {
    const std::wstring download = _file(kDownloadFile);
    const std::wstring newList = _file(kNewListFile);
    const std::wstring list = _file(kListFile);

    _show(L"MACリストを更新します。", 1);
    _pause();
    _result = DOWNLOADING;
    _show(L"MACリストのダウンロードします。", 2);
    _step();
    _pause();
    _show(L"MACリストをダウンロードしています...", 2);
    _pause();
    // A cancel that came before the download spares it; one during it ends
    // it.
    _check_cancel();

    {
        SYSTEM::HttpDownloadState state;
        state.url = _options.url;
        state.path = download;
        state.cancel = &_downloadCancel;
        if (!SYSTEM::HttpDownload(state)) {
            _check_cancel();
            const DWORD code = GetLastError();
            std::wstring text = state.errorText.empty()
                                    ? L"エラーコード(" + std::to_wstring(code) + L"): " + SYSTEM::HttpErrorText(code)
                                    : state.errorText;
            CV_TRACE(kName, text);
            std::lock_guard<SlimLock> lock(_errorLock);
            _errorText = std::move(text);
            return;
        }
    }
    _check_cancel();

    _result = BUILDING;
    _show(L"MACリストを更新します。", 3);
    _step();
    _pause();
    _show(L"MACリストを更新しています...", 3);
    _pause();

    std::string text;
    {
        std::ifstream in(download.c_str(), std::ios::binary);
        if (!in) throw std::runtime_error("the download cannot be read");
        const auto names = CollectAssignments(in);
        if (in.bad()) throw std::runtime_error("the download cannot be read");
        _check_cancel();
        text = ListText(names);
    }
    _check_cancel();

    _result = WRITING;
    {
        const std::string ansi = STRING::Utf8ToAnsi(text);
        std::ofstream out(newList.c_str(), std::ios::binary | std::ios::trunc);
        if (!out) throw WriteFailed{};
        out << "[MAC Address]\r\n" << ansi << "\r\n";
        out.close();
        // A full disk shows here, not in the writes.
        if (!out) throw WriteFailed{};
    }
    _check_cancel();

    _result = REPLACING;
    DeleteFileW(download.c_str());
    // The new list takes the old one's place in one step: a failure leaves
    // the old list as it was.
    if (!MoveFileExW(newList.c_str(), list.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        CV_TRACE(kName, L"MACリストの置き換え失敗: " + std::to_wstring(GetLastError()));
        throw WriteFailed{};
    }
    _result = DONE;
    _show(L"MACリストの更新が完了しました。", 3);
    _step();
    _pause();
}

}  // namespace WORKER

MacListOutcome MacListResultMessage(int resultCode, const std::wstring& errorText) {
    using W = WORKER::MacListWorker;
    switch (resultCode) {
    case W::NOT_STARTED:
        return {L"ファイルのダウンロードに失敗しました。", MB_ICONERROR};
    case W::DOWNLOADING:
        return {L"ファイルのダウンロードに失敗しました。\r\n" + errorText, MB_ICONERROR};
    case W::DONE:
        return {L"MACリストを更新しました。", MB_ICONINFORMATION};
    case W::CANCELLED:
        return {L"MACリストの更新をキャンセルしました。", MB_ICONINFORMATION};
    default:
        return {L"MACリストの作成に失敗しました。", MB_ICONERROR};
    }
}
