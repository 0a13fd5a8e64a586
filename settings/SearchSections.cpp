#include "settings/SearchSections.h"

#include <windows.h>
#include <shlwapi.h>

#include "foundation/ValueValidator.h"
#include "net/HostNameCheck.h"
#include "net/IPAddrConverter.h"

namespace {

// The executable the shell associates with a URL scheme or an extension;
// "" when there is none.
std::wstring AssociatedProgram(const wchar_t* assoc) {
    wchar_t buffer[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (FAILED(AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, assoc, nullptr, buffer, &size))) return L"";
    return buffer;
}

}  // namespace

CorvaleSection::CorvaleSection() {
    name = L"Corvale";
    keys = {L"FindType",       L"ThreadMax",       L"LineMax",   L"NbtstatMultipleMax", L"HostInfoTimeOut",
            L"ForwardLookupTimeout", L"ReverseLookupTimeout", L"CompareKey", L"Browser", L"Editor",
            L"OsCheckNone",    L"AddResult",       L"OverwriteResult", L"IconSize"};
}

bool CorvaleSection::IsValid(const std::wstring& key, const std::wstring& value) const {
    if (key == L"Browser" || key == L"Editor") return VALID::ValueValidator::IsFileName(value.c_str());
    return SECTION::IsValidNumber(SECTION::CorvaleRangeChecks(), key, value);
}

std::wstring CorvaleSection::GetDefault(const std::wstring& key) const {
    std::wstring text;
    if (SECTION::FindKeyDefault(key, text)) return text;
    if (key == L"Browser") return AssociatedProgram(L"http");
    if (key == L"Editor") return AssociatedProgram(L".txt");
    const auto& texts = SECTION::CorvaleDefaultTexts();
    auto it = texts.find(key);
    return it != texts.end() ? it->second(L"") : L"";
}

WindowsSearchSection::WindowsSearchSection() {
    name = L"WindowsSearch";
    keys = {L"FindWkgrpFunc", L"GROUP", L"EnumNtwkDeviceName", L"NoCacheNtwkDevice", L"WSDTimeout"};
}

bool WindowsSearchSection::IsValid(const std::wstring& key, const std::wstring& value) const {
    if (key == L"GROUP") return true;
    int n = 0;
    if (!SECTION::IsDigits(value) || !SECTION::CheckedToInt(value, n)) return false;
    if (key == L"FindWkgrpFunc") return n == 1 || n == 2;
    if (key == L"EnumNtwkDeviceName" || key == L"NoCacheNtwkDevice") return n == 0 || n == 1;
    if (key == L"WSDTimeout") return 1 <= n && n <= 999;
    return false;
}

std::wstring WindowsSearchSection::GetDefault(const std::wstring& key) const {
    std::wstring text;
    return SECTION::FindKeyDefault(key, text) ? text : L"";
}

IpSearchSection::IpSearchSection() {
    name = L"IpSearch";
    keys = {L"IPTYPE", L"PingTimeOut", L"PingTTL", L"PingInterval", L"Arp",
            L"DNS",    L"Pings",       L"EchoRequest", L"EchoReply"};
}

bool IpSearchSection::IsValid(const std::wstring& key, const std::wstring& value) const {
    return SECTION::IsValidNumber(SECTION::IpSearchRangeChecks(), key, value);
}

std::wstring IpSearchSection::GetDefault(const std::wstring& key) const {
    std::wstring text;
    if (SECTION::FindKeyDefault(key, text)) return text;
    if (key == L"EchoReply" || key == L"EchoRequest") return L"0";
    return L"";
}

RouteSearchSection::RouteSearchSection() {
    name = L"RouteSearch";
    keys = {L"ToAddress", L"TracertTimeOut", L"TracertTTL", L"TracertDNS"};
}

bool RouteSearchSection::IsValid(const std::wstring& key, const std::wstring& value) const {
    if (value.empty()) return true;
    if (key == L"ToAddress") {
        if (IP::IPAddr(value, IP::PAD_NONE).IsValid()) return true;
        return IP::IsValidHostName(value);
    }
    return SECTION::IsValidNumber(SECTION::RouteSearchRangeChecks(), key, value);
}

std::wstring RouteSearchSection::GetDefault(const std::wstring& key) const {
    std::wstring text;
    return SECTION::FindKeyDefault(key, text) ? text : L"";
}
