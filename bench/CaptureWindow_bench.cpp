// The capture window: loading a packet list file of 100,000 lines of
// 100-byte packets into its list, the data view's rendering of a 64 KB
// packet, and the memory the list takes with 1,000 rows of 64 KB packets.
// Nothing is sent anywhere.

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "TestFrame.h"
#include "capture/PacketDataView.h"
#include "capture/PacketDecoder.h"
#include "capture/PacketDlg.h"
#include "capture/PacketListFile.h"
#include "capture/PacketListText.h"
#include "capture/PacketListView.h"
#include "resources/capture_ids.h"
#include "settings/IniFile.h"

namespace {

double MiB(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

PacketRecord Packet(size_t length, size_t seed) {
    std::vector<BYTE> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<BYTE>(i * 7 + seed);
    bytes[0] = 0x45;
    bytes[2] = static_cast<BYTE>(length >> 8);
    bytes[3] = static_cast<BYTE>(length);
    bytes[6] = bytes[7] = 0;
    bytes[9] = 6;
    for (int i = 0; i < 4; ++i) {
        bytes[12 + i] = static_cast<BYTE>(i == 0 ? 127 : 1);
        bytes[16 + i] = static_cast<BYTE>(i == 0 ? 127 : 2);
    }
    PacketRecord record;
    CAPTURE::DecodeIPv4Packet(record, {bytes.data(), bytes.size()});
    return record;
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

int main() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"corvale_capture_bench";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring settings = folder + L"\\settings.ini";
    const std::wstring listFile = folder + L"\\packet_list.csv";
    {
        HANDLE file = CreateFileW(settings.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        const char text[] = "[Corvale]\r\nIconSize=1\r\n[Packet]\r\n";
        DWORD written = 0;
        WriteFile(file, text, sizeof text - 1, &written, nullptr);
        CloseHandle(file);
    }
    SetIniFilePath(settings);

    // The file: 100,000 packets of 100 bytes.
    {
        std::deque<PacketRecord> rows;
        for (size_t i = 0; i < 100000; ++i) rows.push_back(Packet(100, i));
        if (!CAPTURE::WritePacketListFile(listFile, rows)) {
            std::printf("capture window: the list file could not be written\n");
            return 1;
        }
    }

    TestFrame frame(1280, 900);
    auto window = std::make_unique<PacketDlg>();
    if (!window->RegistMdiChild(GetModuleHandleW(nullptr), frame.Client(), L"IDD_PCP", L"パケットキャプチャ",
                                IDD_PACKET_CAPTURE, &PacketDlg::DialogProc, 0, true, &frame) ||
        !window->List()) {
        std::printf("capture window: not created\n");
        return 1;
    }
    Pump();

    BenchClock clock;
    const bool read = window->ListFile()->Read(listFile);
    Pump();
    const double load = clock.Seconds();
    std::printf("capture window: loading a list file of 100,000 packets of 100 bytes: %.2f s (limit 2 s), %s, %d rows "
                "listed, last number %u\n",
                load, read ? "read" : "NOT READ", window->List()->RowCount(),
                window->List()->RowCount() > 0 ? window->List()->Row(window->List()->RowCount() - 1).number : 0u);

    const PacketRecord big = Packet(65535, 3);
    std::vector<double> renders;
    for (int i = 0; i < 5; ++i) {
        BenchClock one;
        window->DataView()->Render(&big);
        renders.push_back(one.Seconds() * 1000.0);
        Pump();
    }
    std::sort(renders.begin(), renders.end());
    std::printf("capture window: data view of a 64 KB packet: median %.1f ms, slowest %.1f ms of 5 (limit 200 ms), "
                "%d characters\n",
                renders[2], renders[4], GetWindowTextLengthW(window->DataView()->Handle()));

    window->List()->ClearRows();
    window->DataView()->Clear();
    Pump();
    const PROCESS_MEMORY_COUNTERS before = Memory();
    BenchClock fill;
    for (int i = 0; i < PacketListView::kMaxRows; ++i) {
        PacketRecord record = big;
        record.number = window->List()->NextNumber();
        window->List()->InsertRow(window->List()->RowCount(), record);
    }
    Pump();
    const double filled = fill.Seconds();
    const PROCESS_MEMORY_COUNTERS after = Memory();
    std::printf("capture window: 1,000 rows of 64 KB packets: private %.0f MiB (was %.0f), peak working set %.0f MiB, "
                "peak private %.0f MiB, filled in %.2f s\n",
                MiB(after.PagefileUsage), MiB(before.PagefileUsage), MiB(after.PeakWorkingSetSize),
                MiB(after.PeakPagefileUsage), filled);

    window->CloseMdiChild();
    Pump();
    DeleteFileW(listFile.c_str());
    DeleteFileW(settings.c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
