#include "HostDetailWorker.h"

#include <windows.h>
#include <lm.h>

#include <map>
#include <utility>

#include "foundation/ConnWmi.h"
#include "foundation/Trace.h"
#include "net/NetApi.h"

namespace WORKER {

namespace {

struct WmiQuery {
    const wchar_t* wql;
    std::vector<const wchar_t*> properties;
};

const std::vector<WmiQuery>& WmiQueries() {
    static const std::vector<WmiQuery> queries = {
        {L"Select * from Win32_ComputerSystem",
         {L"Name", L"Manufacturer", L"Model", L"SystemType", L"TotalPhysicalMemory"}},
        {L"Select * from Win32_OperatingSystem",
         {L"FreePhysicalMemory", L"TotalVirtualMemorySize", L"SizeStoredInPagingFiles"}},
        {L"Select * from Win32_Processor", {L"Name"}},
        {L"Select * from Win32_BIOS", {L"Manufacturer", L"SMBIOSBIOSVersion", L"ReleaseDate"}},
    };
    return queries;
}

struct WmiFailure {};

}  // namespace

HostDetailWorker::HostDetailWorker(HostDetailInfo* result, std::wstring target, std::wstring userName,
                                   std::wstring password, int accountType)
    : _result(result),
      _target(std::move(target)),
      _userName(std::move(userName)),
      _password(std::move(password)),
      _accountType(accountType) {}

std::wstring HostDetailWorker::BiosText(const std::wstring& maker, const std::wstring& version,
                                        const std::wstring& date) {
    std::wstring text = maker;
    if (!maker.empty() && !version.empty()) text += L" ";
    text += version;
    if (date.size() > 8) {
        if (!maker.empty() || !version.empty()) text += L",";
        text += date.substr(0, 4) + L"/" + date.substr(4, 2) + L"/" + date.substr(6, 2);
    }
    return text;
}

std::wstring HostDetailWorker::KbText(const std::wstring& kilobytes) {
    return kilobytes.empty() ? kilobytes : kilobytes + L" KB";
}

std::wstring HostDetailWorker::BytesAsKbText(const std::wstring& bytes) {
    if (bytes.empty()) return bytes;
    try {
        return std::to_wstring(std::stoull(bytes) / 1024) + L" KB";
    } catch (...) {
        return bytes;
    }
}

bool HostDetailWorker::GetInfoFromWmi(std::vector<std::wstring>& values) {
    values.clear();
    SYSTEM::ConnWmi client;
    client.nextTimeoutMs = wmiTimeoutMs;
    const bool own = _accountType == 0;
    // An account without a user name is an account not given.
    const wchar_t* user = own || _userName.empty() ? nullptr : _userName.c_str();
    const wchar_t* password = own ? nullptr : _password.c_str();
    bool ok = client.Connect(_target, own, user, password);
    for (size_t i = 0; ok && i < WmiQueries().size(); ++i) {
        std::map<std::wstring, std::wstring> found;
        for (const wchar_t* name : WmiQueries()[i].properties) found[name] = L"";
        ok = client.Query(WmiQueries()[i].wql, found);
        for (const wchar_t* name : WmiQueries()[i].properties) values.push_back(found[name]);
    }
    if (!ok) {
        SYSTEM::WriteDebugLog((L"In HostDlg::GetInfoFromWmi " + client.GetErrorText() + L" .").c_str());
        values.clear();
    }
    client.Release();
    return ok;
}

void HostDetailWorker::GetShareInfo(const std::wstring& server) {
    auto api = IP::CurrentNetApi();
    DWORD resume = 0;
    for (;;) {
        std::vector<IP::ShareRecord> batch;
        const DWORD rc = api->ShareEnum(server, batch, resume);
        if (rc != NERR_Success && rc != ERROR_MORE_DATA) return;
        for (const auto& share : batch) _result->shares[L"　　" + share.name] = share.path;
        if (rc != ERROR_MORE_DATA) return;
    }
}

void HostDetailWorker::GetPrinterInfo(const std::wstring& server) {
    _result->printers.clear();
    std::vector<std::wstring> names;
    const DWORD rc = IP::CurrentNetApi()->EnumSharedPrinters(server, names);
    if (rc != NERR_Success) {
        SYSTEM::WriteDebugLog((L"GetPrinterInfo Error Code : " + std::to_wstring(rc)).c_str());
        return;
    }
    for (size_t i = 0; i < names.size(); ++i) _result->printers[std::to_wstring(i)] = names[i];
}

void HostDetailWorker::exec() {
    if (!_start()) return;
    try {
        _result->rows.assign(13, L"");
        _result->shares.clear();
        _result->printers.clear();
        _result->ready = false;
        if (!GetInfoFromWmi(_wmiValues)) {
            _result->available = false;
            throw WmiFailure{};
        }
        _result->available = true;
        const auto& w = _wmiValues;
        auto& v = _result->rows;
        v[0] = w[0];
        v[1] = w[1];
        v[2] = w[2];
        v[3] = w[3];
        v[4] = w[8];
        v[5] = BiosText(w[9], w[10], w[11]);
        v[6] = BytesAsKbText(w[4]);
        v[7] = KbText(w[5]);
        v[8] = KbText(w[6]);
        v[9] = KbText(w[7]);
        // This computer is asked with no server name at all.
        const std::wstring server = _target.empty() ? L"" : L"\\\\" + _target;
        GetShareInfo(server);
        GetPrinterInfo(server);
        _result->ready = true;
    } catch (...) {
        CV_TRACE(L"WORKER::HostDetailWorker::exec", L"ユーザ詳細情報の取得エラー");
    }
    SetDone();
}

}  // namespace WORKER
