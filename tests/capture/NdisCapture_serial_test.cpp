// The NDIS capture's registry values in the test prefix's own registry, and
// a capture started with the platform's calls. Alone: other tests run in the
// same prefix at the same time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CaptureFakes.h"
#include "TestSupport.h"
#include "capture/PacketCaptureManager.h"
#include "capture/ndis/NDIS_IPv6PacketCaptureStream.h"
#include "capture/ndis/NdisCaptureConfig.h"

namespace {

// One registry value as raw bytes and type, or nothing.
struct RawValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

std::optional<RawValue> ReadRaw(HKEY root, const wchar_t* key, const wchar_t* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
    RawValue value;
    DWORD size = 0;
    std::optional<RawValue> result;
    if (RegQueryValueExW(opened, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.bytes.resize(size);
        if (RegQueryValueExW(opened, name, nullptr, &value.type, value.bytes.data(), &size) == ERROR_SUCCESS)
            result = value;
    }
    RegCloseKey(opened);
    return result;
}

void WriteRaw(HKEY root, const wchar_t* key, const wchar_t* name, const std::optional<RawValue>& value) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    if (value)
        RegSetValueExW(opened, name, 0, value->type, value->bytes.data(), static_cast<DWORD>(value->bytes.size()));
    else
        RegDeleteValueW(opened, name);
    RegCloseKey(opened);
}

void SetDword(HKEY root, const wchar_t* key, const wchar_t* name, DWORD number) {
    RawValue v{REG_DWORD, std::vector<BYTE>(reinterpret_cast<BYTE*>(&number), reinterpret_cast<BYTE*>(&number) + 4)};
    WriteRaw(root, key, name, v);
}

void SetString(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& text) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    RawValue v{REG_SZ, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t))};
    WriteRaw(root, key, name, v);
}

// The DWORD, or -1 for a value that is missing or of another type.
long long Dword(HKEY root, const wchar_t* key, const wchar_t* name) {
    const auto v = ReadRaw(root, key, name);
    if (!v || v->type != REG_DWORD || v->bytes.size() != 4) return -1;
    DWORD n = 0;
    memcpy(&n, v->bytes.data(), 4);
    return n;
}

// Puts the three values back as they were before the test.
class NdisRegistry : public testing::Test {
protected:
    struct Saved {
        HKEY root;
        const wchar_t* key;
        const wchar_t* name;
        std::optional<RawValue> value;
    };
    void SetUp() override {
        for (Saved& s : _saved) s.value = ReadRaw(s.root, s.key, s.name);
        for (Saved& s : _saved) WriteRaw(s.root, s.key, s.name, std::nullopt);
    }
    void TearDown() override {
        for (Saved& s : _saved) WriteRaw(s.root, s.key, s.name, s.value);
    }

    static long long RefCount() { return Dword(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"RefCount"); }
    static long long CaptureMode() { return Dword(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"CaptureMode"); }
    static long long CaptureEnabled() { return Dword(HKEY_CURRENT_USER, NDIS::kNetTraceKey, L"CaptureEnabled"); }

private:
    Saved _saved[3] = {{HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"RefCount", {}},
                       {HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"CaptureMode", {}},
                       {HKEY_CURRENT_USER, NDIS::kNetTraceKey, L"CaptureEnabled", {}}};
};

}  // namespace

TEST_F(NdisRegistry, RefCountCountsCapturesAndSetsTheCaptureMode) {
    SetDword(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"RefCount", 0);
    SetDword(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"CaptureMode", 5);
    EXPECT_FALSE(NDIS::NdiscapParameters::GetCurrentValue());
    EXPECT_TRUE(NDIS::NdiscapParameters::Edit(true));
    EXPECT_EQ(RefCount(), 1);
    EXPECT_EQ(CaptureMode(), 0);
    EXPECT_TRUE(NDIS::NdiscapParameters::GetCurrentValue());
    SetDword(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"CaptureMode", 5);
    EXPECT_TRUE(NDIS::NdiscapParameters::Edit(false));
    EXPECT_EQ(RefCount(), 0);
    EXPECT_EQ(CaptureMode(), 5);  // off leaves it
    EXPECT_FALSE(NDIS::NdiscapParameters::GetCurrentValue());
    EXPECT_TRUE(NDIS::NdiscapParameters::Edit(false));
    EXPECT_EQ(RefCount(), 0);  // not below 0

    SetDword(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"RefCount", 3);
    EXPECT_TRUE(NDIS::NdiscapParameters::Edit(false));
    EXPECT_EQ(RefCount(), 2);
}

TEST_F(NdisRegistry, RefCountMissingOrNotANumberWritesNothing) {
    for (bool asString : {false, true}) {
        SCOPED_TRACE(asString ? "string" : "missing");
        if (asString) SetString(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"RefCount", L"1");
        TESTS::TraceCapture trace;
        EXPECT_FALSE(NDIS::NdiscapParameters::Edit(true));
        EXPECT_FALSE(NDIS::NdiscapParameters::Edit(false));
        EXPECT_FALSE(NDIS::NdiscapParameters::GetCurrentValue());
        EXPECT_NE(trace.Text().find(L"Failed to get key value"), std::wstring::npos);
        EXPECT_EQ(CaptureMode(), -1);
        const auto refCount = ReadRaw(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"RefCount");
        EXPECT_EQ(refCount.has_value(), asString);
        if (refCount) {
            EXPECT_EQ(refCount->type, static_cast<DWORD>(REG_SZ));
        }
    }
}

TEST_F(NdisRegistry, CaptureEnabledIsSwitchedOnlyWhenItDiffers) {
    EXPECT_FALSE(NDIS::NettraceParameters::GetCurrentValue());
    // Missing: off writes nothing and succeeds; on writes 1.
    EXPECT_TRUE(NDIS::NettraceParameters::Edit(false));
    EXPECT_FALSE(ReadRaw(HKEY_CURRENT_USER, NDIS::kNetTraceKey, L"CaptureEnabled").has_value());
    EXPECT_TRUE(NDIS::NettraceParameters::Edit(true));
    EXPECT_EQ(CaptureEnabled(), 1);
    EXPECT_TRUE(NDIS::NettraceParameters::GetCurrentValue());
    SetDword(HKEY_CURRENT_USER, NDIS::kNetTraceKey, L"CaptureEnabled", 7);
    EXPECT_TRUE(NDIS::NettraceParameters::Edit(true));
    EXPECT_EQ(CaptureEnabled(), 7);  // already on
    EXPECT_TRUE(NDIS::NettraceParameters::Edit(false));
    EXPECT_EQ(CaptureEnabled(), 0);
    EXPECT_FALSE(NDIS::NettraceParameters::GetCurrentValue());
    SetString(HKEY_CURRENT_USER, NDIS::kNetTraceKey, L"CaptureEnabled", L"1");
    EXPECT_FALSE(NDIS::NettraceParameters::Edit(true));
    EXPECT_FALSE(NDIS::NettraceParameters::GetCurrentValue());
}

// The platform's calls under Wine: no capture service, event tracing that
// cannot open a session. The capture asks its question, then fails with the
// text of the session and leaves the configuration as it found it.
TEST_F(NdisRegistry, CaptureWithThePlatformCallsFailsCleanly) {
    SetDword(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"RefCount", 0);
    SetDword(HKEY_CURRENT_USER, NDIS::kNetTraceKey, L"CaptureEnabled", 0);
    IP::AdapterInfo adapter;
    adapter.family = AF_INET6;
    adapter.friendlyName = L"イーサネット";
    adapter.addressText = L"::1";
    adapter.guid = {0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
    PacketCaptureSettings settings;
    settings.ipVersion = 1;
    settings.captureMethod = 1;
    TESTS::TestSink sink;
    sink.answer = IDYES;
    TESTS::TraceCapture trace;
    PacketCaptureManager manager;
    manager.Start(adapter, settings, sink);
    ASSERT_NE(sink.endedFlag.Wait(60000), 0);
    const std::wstring traced = trace.Text();
    EXPECT_NE(traced.find(L"トレース開始　失敗"), std::wstring::npos);
    EXPECT_NE(traced.find(L"NDIS_IPv6PacketCaptureStream::ForceStop"), std::wstring::npos);
    const auto boxes = sink.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, CAPTURE::kNdisQuestion);
    EXPECT_EQ(boxes[1].text, L"トレースの開始に失敗しました。");
    EXPECT_EQ(boxes[1].caption, L"パケットキャプチャ");
    EXPECT_EQ(boxes[1].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_FALSE(manager.IsRunning());
    manager.Stop();  // the window's end handler
    EXPECT_EQ(PacketCaptureStreamReferences(), 0);
    EXPECT_EQ(RefCount(), 0);
    EXPECT_EQ(CaptureMode(), 0);
    EXPECT_EQ(CaptureEnabled(), 0);
}
