// An NDIS capture started from the capture window with the platform's
// calls (Wine has no capture service and opens no trace session): the
// window asks its question, shows the failure of the session, goes back to
// idle, and the registry values are as they were before.

#include <windows.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CaptureFakes.h"
#include "CaptureTestSupport.h"
#include "MainWindowRun.h"
#include "TestFrame.h"
#include "capture/PacketDlg.h"
#include "capture/PacketToolbar.h"
#include "capture/ndis/NdisCaptureConfig.h"
#include "pages/PagesTestSupport.h"
#include "resources/capture_ids.h"
#include "resources/resource_ids.h"

using namespace TESTS;
using PAGES::BoxWatcher;

namespace {

// A REG_DWORD value, or nothing when it is missing or of another type.
std::optional<DWORD> ReadDword(HKEY root, const wchar_t* key, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(root, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) return std::nullopt;
    return value;
}

void WriteDword(HKEY root, const wchar_t* key, const wchar_t* name, std::optional<DWORD> value) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    if (value)
        RegSetValueExW(opened, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*value), sizeof(DWORD));
    else
        RegDeleteValueW(opened, name);
    RegCloseKey(opened);
}

struct Value {
    HKEY root;
    const wchar_t* key;
    const wchar_t* name;
};
const Value kValues[] = {{HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"RefCount"},
                         {HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"CaptureMode"},
                         {HKEY_CURRENT_USER, NDIS::kNetTraceKey, L"CaptureEnabled"}};

bool WaitFor(const std::function<bool()>& done, DWORD limitMs = 20000) { return PumpUntil(done, limitMs); }

}  // namespace

TEST(NdisCaptureWindow, FailedSessionIsShownAndTheWindowAndRegistryAreAsBefore) {
    std::vector<std::optional<DWORD>> saved;
    for (const Value& v : kValues) saved.push_back(ReadDword(v.root, v.key, v.name));
    // The values as a machine without a capture running has them.
    WriteDword(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"RefCount", 0);
    WriteDword(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"CaptureMode", 0);
    WriteDword(HKEY_CURRENT_USER, NDIS::kNetTraceKey, L"CaptureEnabled", 0);

    auto adapters = std::make_shared<FakeAdapterSource>();
    adapters->adapters = {CaptureNic(L"イーサネット", L"::1")};
    ScopedAdapterSource scopedAdapters{adapters};
    TempDir dir;
    const std::wstring settings =
        dir.Write(L"settings.ini", "[Corvale]\r\n[Packet]\r\nMon_IP=1\r\nMon_Cap=1\r\nMon_NIC=イーサネット\r\n");
    RunMainWindow(settings, [&](HWND frame) {
        SendMessageW(frame, WM_COMMAND, IDM_PACKET_CAPTURE, 0);
        PumpMessages(200);
        PacketDlg* capture = PacketDlg::Current();
        ASSERT_NE(capture, nullptr);
        HWND dialog = capture->GetDialogHandle();
        BoxWatcher boxes;
        boxes.Queue(IDYES);  // the NDIS question
        SendMessageW(frame, WM_COMMAND, IDM_PCP_START, 0);
        ASSERT_TRUE(WaitFor([&] { return boxes.boxes.size() >= 2 && !capture->Manager().IsRunning(); }));
        PumpMessages(100);
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[0].text, CAPTURE::kNdisQuestion);
        EXPECT_EQ(boxes.boxes[1].text, L"トレースの開始に失敗しました。");
        EXPECT_EQ(boxes.boxes[1].caption, L"パケットキャプチャ");
        EXPECT_EQ(boxes.boxes[1].icon, static_cast<UINT>(MB_ICONERROR));
        // Idle again.
        EXPECT_TRUE(WaitFor([&] { return !capture->Toolbar()->Bar().IsButtonHidden(IDT_PCP_START); }));
        EXPECT_TRUE(capture->Toolbar()->Bar().IsButtonHidden(IDT_PCP_STOP));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_PCP_CLOSE)));
        EXPECT_TRUE(IsWindowEnabled(capture->Toolbar()->NicCombo()));
        EXPECT_EQ(PacketCaptureStreamReferences(), 0);
    });
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"RefCount"), std::optional<DWORD>(0));
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"CaptureMode"), std::optional<DWORD>(0));
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, NDIS::kNetTraceKey, L"CaptureEnabled"), std::optional<DWORD>(0));
    for (size_t i = 0; i < saved.size(); ++i) WriteDword(kValues[i].root, kValues[i].key, kValues[i].name, saved[i]);
}
