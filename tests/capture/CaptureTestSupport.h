#pragma once
// A settings file and fake adapters for the capture manager's tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeAdapterSource.h"
#include "TestSupport.h"
#include "foundation/StringUtil.h"
#include "settings/IniFile.h"

namespace TESTS {

// An up Ethernet adapter of that name with one address.
inline IP::AdapterRecord CaptureNic(const wchar_t* name, const wchar_t* address) {
    IP::AdapterRecord r = Adapter({address});
    r.friendlyName = name;
    r.ipv6IfIndex = 3;
    r.multicast.push_back(Sockaddr(std::wstring(address).find(L':') != std::wstring::npos ? L"ff02::1" : L"224.0.0.1"));
    return r;
}

class CaptureSettingsFixture : public testing::Test {
protected:
    void SetUp() override {
        _saved = GetIniFilePath();
        adapters->adapters = {CaptureNic(L"イーサネット", L"127.0.0.1"), CaptureNic(L"イーサネット 2", L"127.0.0.2"),
                              CaptureNic(L"イーサネット", L"::1")};
        WriteSettings(L"");
    }
    void TearDown() override { SetIniFilePath(_saved); }

    // The settings file: section "Packet" with these lines ("\n" between).
    void WriteSettings(const std::wstring& packetLines, const std::wstring& corvaleLines = L"") {
        std::wstring text = L"[Corvale]\r\n" + corvaleLines + L"\r\n[Packet]\r\n" + packetLines + L"\r\n";
        SetIniFilePath(_dir.Write(L"corvale5.ini", STRING::WideToMultiByte(text, 932)));
    }

    std::shared_ptr<FakeAdapterSource> adapters = std::make_shared<FakeAdapterSource>();
    ScopedAdapterSource scopedAdapters{adapters};

private:
    TempDir _dir;
    std::wstring _saved;
};

}  // namespace TESTS
