#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "CaptureFakes.h"
#include "CaptureTestSupport.h"
#include "PacketBytes.h"
#include "capture/PacketCaptureManager.h"
#include "capture/PacketRecordFilter.h"
#include "foundation/CommandRunner.h"
#include "settings/WinsockScope.h"

namespace {

std::vector<BYTE> Bytes(BYTE protocol, std::array<BYTE, 4> from, uint16_t fromPort, std::array<BYTE, 4> to,
                        uint16_t toPort, size_t length) {
    TESTS::IPv4Packet p;
    p.protocol = protocol;
    p.source = from;
    p.destination = to;
    p.sourcePort = fromPort;
    p.destinationPort = toPort;
    p.length = length;
    return p.Bytes();
}

// The replayed packets; each is known by its length.
std::vector<std::vector<BYTE>> Traffic() {
    return {
        Bytes(6, {10, 0, 0, 1}, 1025, {10, 0, 0, 2}, 80, 40),     // TCP to 80
        Bytes(17, {10, 0, 0, 3}, 53, {10, 0, 0, 2}, 5353, 60),    // UDP from 53
        Bytes(1, {10, 0, 0, 1}, 0x0800, {10, 0, 0, 2}, 0, 28),    // ICMP
        Bytes(47, {10, 0, 0, 5}, 1, {10, 0, 0, 2}, 2, 50),        // GRE: no name
        Bytes(6, {192, 168, 1, 1}, 80, {10, 0, 0, 2}, 443, 100),  // TCP from 80
        Bytes(89, {10, 0, 0, 9}, 1, {224, 0, 0, 5}, 2, 64),       // OSPF: no name
    };
}

std::vector<uint32_t> Lengths(const std::vector<PacketRecord>& records) {
    std::vector<uint32_t> out;
    for (const auto& r : records) out.push_back(r.length);
    return out;
}

bool WaitFor(const std::function<bool()>& done, DWORD ms = 10000) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done()) {
        if (GetTickCount64() > until) return false;
        Sleep(5);
    }
    return true;
}

struct RunCase {
    const char* what;
    std::wstring settings;  // lines of section "Packet"
    std::vector<uint32_t> passed;
    TESTS::ReplayStream::Decoder decoder = TESTS::ReplayStream::IPv4;
};

class PacketCapture : public TESTS::CaptureSettingsFixture {
protected:
    // Starts a capture as the window does, replays the traffic, stops.
    std::vector<uint32_t> Run(const RunCase& c) {
        WriteSettings(c.settings);
        TESTS::ScopedReplay replay(Traffic(), c.decoder);
        TESTS::TestSink sink;
        PacketCaptureManager manager;
        manager.recordPauseMs = 1;
        PacketCaptureConfig config;
        manager.StartCapture(config, sink);
        EXPECT_TRUE(WaitFor([&] { return replay.log->delivered == static_cast<int>(Traffic().size()); }));
        manager.Stop();
        EXPECT_EQ(sink.ended, 1);
        EXPECT_EQ(replay.log->destroyed, 1);
        EXPECT_EQ(PacketCaptureStreamReferences(), 0);
        EXPECT_TRUE(sink.Boxes().empty());
        return Lengths(sink.Records());
    }
};

}  // namespace

TEST_F(PacketCapture, PassesExactlyTheMatchingRecordsInOrder) {
    const std::vector<RunCase> cases = {
        {"defaults", L"", {40, 60, 28, 50, 100, 64}},
        {"TCP and UDP", L"Mon_Protocol_4=TCP,UDP", {40, 60, 100}},
        // "その他" stands for every number without a row: GRE and OSPF.
        {"TCP, UDP and その他", L"Mon_Protocol_4=TCP,UDP,その他", {40, 60, 50, 100, 64}},
        {"その他 alone", L"Mon_Protocol_4=その他", {50, 64}},
        {"ICMP", L"Mon_Protocol_4=ICMP", {28}},
        // Nothing checked reads as everything, as the settings window shows it.
        {"empty protocol list", L"Mon_Protocol_4=", {40, 60, 28, 50, 100, 64}},
        {"destination port 80", L"Mon_Filter_4_1=0,dstport,80", {40}},
        {"source in 10.0.0.0/24", L"Mon_Filter_4_1=0,srcip,10.0.0.0/24", {40, 60, 28, 50, 64}},
        {"lengths 1-50 left out", L"Mon_Filter_4_1=1,len,1-50", {60, 100, 64}},
        {"to 10.0.0.2, not from port 53, with a key gap",
         L"Mon_Filter_4_1=0,dstip,10.0.0.2\r\nMon_Filter_4_3=1,srcport,53",
         {40, 28, 50, 100}},
        // A list that would pass nothing is not used.
        {"every length left out", L"Mon_Filter_4_1=1,len,1-65535", {40, 60, 28, 50, 100, 64}},
        {"IPv4 conditions beside an IPv6 capture", L"Mon_IP=1\r\nMon_Filter_4_1=0,len,40",
         {40, 60, 28, 50, 100, 64}, TESTS::ReplayStream::IPv6Raw},
        // IPv6 through the raw socket: the length alone is tested.
        {"IPv6 raw socket", L"Mon_IP=1\r\nMon_Cap=0\r\nMon_Protocol_6=TCP\r\nMon_Filter_6_winsock_1=0,len,50-64",
         {60, 50, 64}, TESTS::ReplayStream::IPv6Raw},
        {"IPv6 raw socket, empty protocol list", L"Mon_IP=1\r\nMon_Protocol_6=", {40, 60, 28, 50, 100, 64},
         TESTS::ReplayStream::IPv6Raw},
        {"Mon_IP out of range reads as IPv4", L"Mon_IP=7\r\nMon_Protocol_4=UDP", {60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c), c.passed);
    }
}

TEST_F(PacketCapture, RecordsArePacedAndHandedOverWhole) {
    TESTS::ScopedReplay replay(Traffic());
    TESTS::TestSink sink;
    PacketCaptureManager manager;
    PacketCaptureConfig config;
    const auto start = std::chrono::steady_clock::now();
    manager.StartCapture(config, sink);
    ASSERT_TRUE(WaitFor([&] { return sink.Records().size() == 6; }));
    const auto took = std::chrono::steady_clock::now() - start;
    manager.Stop();
    // 20 ms before each record.
    EXPECT_GE(took, std::chrono::milliseconds(6 * 20));
    const auto records = sink.Records();
    EXPECT_EQ(records[0].source, L"10.0.0.1");
    EXPECT_EQ(records[0].destinationPort, L"80");
    EXPECT_EQ(records[0].number, 0u);
    EXPECT_TRUE(records[3].IsValid());
    EXPECT_EQ(records[3].protocolName, L"-");
    EXPECT_EQ(sink.ended, 1);
}

TEST_F(PacketCapture, SecondStartIsRefusedWhileOneRuns) {
    TESTS::ScopedReplay replay({});
    TESTS::TestSink sink;
    PacketCaptureManager manager;
    PacketCaptureConfig config;
    int loads = 0;
    manager.StartCapture(config, sink, [&] { ++loads; });
    std::wstring text;
    try {
        manager.StartCapture(config, sink, [&] { ++loads; });
    } catch (const std::wstring& raised) {
        text = raised;
    }
    EXPECT_EQ(text, L"複数の監視を同時に開始できません。");
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(manager.IsRunning());
    manager.Stop();
    EXPECT_FALSE(manager.IsRunning());
    // Idle again: a new start runs.
    manager.StartCapture(config, sink);
    manager.Stop();
    EXPECT_EQ(sink.ended, 2);
    EXPECT_EQ(replay.log->made, 2);
}

TEST_F(PacketCapture, NoAdapterOrAdapterGoneIsRefusedBeforeAnythingStarts) {
    TESTS::ScopedReplay replay({});
    TESTS::TestSink sink;
    PacketCaptureManager manager;
    auto refusal = [&](PacketCaptureConfig& config) {
        bool threadHook = false;
        std::wstring text;
        try {
            manager.StartCapture(config, sink, {}, [&] { threadHook = true; });
        } catch (const std::wstring& raised) {
            text = raised;
        }
        EXPECT_FALSE(threadHook);
        EXPECT_FALSE(manager.IsRunning());
        return text;
    };
    {
        SCOPED_TRACE("no adapter of the family");
        adapters->adapters = {TESTS::CaptureNic(L"イーサネット", L"::1")};
        PacketCaptureConfig config;
        EXPECT_EQ(refusal(config), L"ネットワークカードの取得に失敗しました。");
    }
    {
        SCOPED_TRACE("the adapter read fails");
        adapters->adapterError = ERROR_NOT_ENOUGH_MEMORY;
        PacketCaptureConfig config;
        EXPECT_EQ(refusal(config), L"ネットワークカードの取得に失敗しました。");
        adapters->adapterError = NO_ERROR;
    }
    {
        // The settings load finds no adapter, the check right after finds
        // one: the adapter chosen before is not among those loaded.
        SCOPED_TRACE("adapter gone");
        struct Flaky : TESTS::FakeAdapterSource {
            DWORD ReadAdapters(USHORT family, std::vector<IP::AdapterRecord>& out) override {
                const DWORD result = TESTS::FakeAdapterSource::ReadAdapters(family, out);
                if (adapterReads % 2 == 1) out.clear();
                return result;
            }
        };
        auto flaky = std::make_shared<Flaky>();
        flaky->adapters = {TESTS::CaptureNic(L"イーサネット", L"127.0.0.1")};
        TESTS::ScopedAdapterSource scoped(flaky);
        PacketCaptureConfig config;
        config.settings.nicName = L"イーサネット";
        EXPECT_EQ(refusal(config), L"ネットワークカードの取得に失敗しました。");
    }
    EXPECT_EQ(replay.log->made, 0);
    EXPECT_EQ(sink.ended, 0);
}

TEST_F(PacketCapture, ChosenAdapterIsHandedToTheStream) {
    WriteSettings(L"Mon_NIC=イーサネット 2");
    std::wstring streamAddress;
    SYSTEM::ScopedSlot<PacketStreamMakerSlot> maker([&](int, int, const IP::AdapterInfo& adapter) {
        streamAddress = adapter.addressText;
        return std::unique_ptr<PacketCaptureStream>(
            new TESTS::ReplayStream({}, TESTS::ReplayStream::IPv4, std::make_shared<TESTS::ReplayLog>()));
    });
    TESTS::TestSink sink;
    PacketCaptureManager manager;
    PacketCaptureConfig config;
    manager.StartCapture(config, sink);
    ASSERT_TRUE(WaitFor([&] { return manager.CurrentStream() != nullptr; }));
    manager.Stop();
    EXPECT_EQ(streamAddress, L"127.0.0.2");
    EXPECT_EQ(config.settings.nicName, L"イーサネット 2");
    EXPECT_EQ(config.settings.nicAddress, L"127.0.0.2");
}

TEST_F(PacketCapture, StopEndsAnIdleCaptureWithinASecond) {
    TESTS::ScopedReplay replay({}, TESTS::ReplayStream::IPv4, [](TESTS::ReplayStream& s) { s.idleMs = 1000; });
    TESTS::TestSink sink;
    PacketCaptureManager manager;
    PacketCaptureConfig config;
    manager.StartCapture(config, sink);
    ASSERT_TRUE(WaitFor([&] { return replay.log->starts == 1; }));
    Sleep(100);
    const auto start = std::chrono::steady_clock::now();
    manager.Stop();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    EXPECT_EQ(sink.ended, 1);
    EXPECT_EQ(replay.log->stops, 1);
    EXPECT_EQ(replay.log->destroyed, 1);
}

// A window closed right after its start: the manager goes with it, the
// capture thread is stopped and joined first.
TEST_F(PacketCapture, ManagerDestroyedRightAfterAStart) {
    TESTS::ScopedReplay replay(Traffic());
    TESTS::TestSink sink;
    for (int i = 0; i < 20; ++i) {
        PacketCaptureManager manager;
        PacketCaptureConfig config;
        manager.StartCapture(config, sink);
    }
    EXPECT_EQ(sink.ended, 20);
    EXPECT_EQ(replay.log->made, replay.log->destroyed.load());
    EXPECT_EQ(PacketCaptureStreamReferences(), 0);
}

// A failing start on the capture thread: the window shows the text, the
// capture ends as after a stop.
TEST_F(PacketCapture, StartFailureIsShownAndEndsTheCapture) {
    TESTS::ScopedReplay replay({}, TESTS::ReplayStream::IPv4,
                               [](TESTS::ReplayStream& s) { s.startError = L"バインドに失敗しました。"; });
    TESTS::TestSink sink;
    PacketCaptureManager manager;
    PacketCaptureConfig config;
    manager.StartCapture(config, sink);
    ASSERT_NE(sink.endedFlag.Wait(10000), 0);
    const auto boxes = sink.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"バインドに失敗しました。");
    EXPECT_EQ(boxes[0].caption, L"パケットキャプチャ");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_FALSE(manager.IsRunning());
    // The window's end handler.
    manager.Stop();
    EXPECT_EQ(sink.ended, 1);
    EXPECT_EQ(PacketCaptureStreamReferences(), 0);
}

// A receive that fails at once (a network gone down) is tried again only
// after a pause, and a run of such failures ends the capture with the
// system's text of the error, as a failing start does. Failures between
// packets do not add up.
TEST_F(PacketCapture, ReceivesFailingAtOnceArePacedAndEndTheCapture) {
    {
        SCOPED_TRACE("every receive fails");
        TESTS::ScopedReplay replay(Traffic(), TESTS::ReplayStream::IPv4,
                                   [](TESTS::ReplayStream& s) { s.receiveError = [](int) { return WSAENETDOWN; }; });
        TESTS::TestSink sink;
        PacketCaptureManager manager;
        PacketCaptureConfig config;
        const auto start = std::chrono::steady_clock::now();
        manager.StartCapture(config, sink);
        ASSERT_NE(sink.endedFlag.Wait(10000), 0) << replay.log->receives << " receives";
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(replay.log->receives, CAPTURE::kReceiveFailureLimit);
        EXPECT_GE(took,
                  std::chrono::milliseconds((CAPTURE::kReceiveFailureLimit - 1) * CAPTURE::kReceiveFailurePauseMs));
        const auto boxes = sink.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, SYSTEM::SystemErrorText(WSAENETDOWN));
        EXPECT_NE(boxes[0].text, L"");
        EXPECT_EQ(boxes[0].caption, L"パケットキャプチャ");
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
        EXPECT_FALSE(manager.IsRunning());
        // The window's end handler.
        manager.Stop();
        EXPECT_EQ(sink.ended, 1);
        EXPECT_EQ(replay.log->stops, 1);
        EXPECT_EQ(PacketCaptureStreamReferences(), 0);
        EXPECT_TRUE(sink.Records().empty());
    }
    {
        SCOPED_TRACE("one failure short of the limit before each of two packets");
        const int run = CAPTURE::kReceiveFailureLimit - 1;
        TESTS::ScopedReplay replay(Traffic(), TESTS::ReplayStream::IPv4, [run](TESTS::ReplayStream& s) {
            s.receiveError = [run](int n) { return n <= 2 * (run + 1) && n % (run + 1) != 0 ? WSAENOBUFS : 0; };
        });
        TESTS::TestSink sink;
        PacketCaptureManager manager;
        manager.recordPauseMs = 1;
        PacketCaptureConfig config;
        manager.StartCapture(config, sink);
        ASSERT_TRUE(WaitFor([&] { return sink.Records().size() == 6; }));
        EXPECT_TRUE(manager.IsRunning());
        manager.Stop();
        EXPECT_TRUE(sink.Boxes().empty());
        EXPECT_EQ(sink.ended, 1);
    }
}

// The error box left open while the window stops the capture: the stop is
// not held up by it.
TEST_F(PacketCapture, StopWhileTheErrorBoxIsOpen) {
    TESTS::ScopedReplay replay({}, TESTS::ReplayStream::IPv4,
                               [](TESTS::ReplayStream& s) { s.startError = L"バインドに失敗しました。"; });
    TESTS::TestSink sink;
    sink.answer = 0;
    PacketCaptureManager manager;
    PacketCaptureConfig config;
    manager.StartCapture(config, sink);
    ASSERT_NE(sink.boxFlag.Wait(10000), 0);
    manager.Stop();
    EXPECT_EQ(sink.ended, 1);
    EXPECT_EQ(PacketCaptureStreamReferences(), 0);
}

// The real raw-socket stream on a fake Ethernet adapter at 127.0.0.1: raw
// capture is refused here, the capture ends and the program goes on.
TEST_F(PacketCapture, RealStreamRefusedEndsTheCaptureAndTheProcessLives) {
    WinsockScope winsock;
    ASSERT_TRUE(winsock.Started());
    TESTS::TestSink sink;
    PacketCaptureManager manager;
    PacketCaptureConfig config;
    manager.StartCapture(config, sink);
    ASSERT_NE(sink.endedFlag.Wait(10000), 0);
    const auto boxes = sink.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"ソケットの初期化に失敗しました。");
    EXPECT_EQ(boxes[0].caption, L"パケットキャプチャ");
    EXPECT_FALSE(manager.IsRunning());
    manager.Stop();
    EXPECT_EQ(sink.ended, 1);
    EXPECT_EQ(PacketCaptureStreamReferences(), 0);
    EXPECT_TRUE(sink.Records().empty());
}

TEST_F(PacketCapture, NdisCaptureAsksFirst) {
    WriteSettings(L"Mon_IP=1\r\nMon_Cap=1");
    {
        SCOPED_TRACE("declined");
        TESTS::ScopedReplay replay(Traffic());
        TESTS::TestSink sink;
        sink.answer = IDNO;
        PacketCaptureManager manager;
        PacketCaptureConfig config;
        manager.StartCapture(config, sink);
        ASSERT_NE(sink.stopFlag.Wait(10000), 0);
        manager.Stop();  // the window's stop command
        const auto boxes = sink.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, CAPTURE::kNdisQuestion);
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
        EXPECT_EQ(sink.ended, 1);
        EXPECT_EQ(replay.log->starts, 0);
        EXPECT_TRUE(sink.Records().empty());
    }
    {
        SCOPED_TRACE("nobody to ask");
        TESTS::ScopedReplay replay(Traffic());
        TESTS::TestSink sink;
        sink.refuseBoxes = true;
        PacketCaptureManager manager;
        PacketCaptureConfig config;
        manager.StartCapture(config, sink);
        ASSERT_NE(sink.endedFlag.Wait(10000), 0);
        EXPECT_FALSE(manager.IsRunning());
        manager.Stop();
        EXPECT_EQ(replay.log->starts, 0);
        EXPECT_EQ(sink.stopRequests, 0);
        EXPECT_TRUE(sink.Records().empty());
    }
    {
        SCOPED_TRACE("accepted while a capture through the filter is active");
        TESTS::ScopedReplay replay(Traffic(), TESTS::ReplayStream::IPv4,
                                   [](TESTS::ReplayStream& s) { s.checkState = [](int) { return true; }; });
        TESTS::TestSink sink;
        sink.answer = IDYES;
        PacketCaptureManager manager;
        manager.recordPauseMs = 1;
        PacketCaptureConfig config;
        manager.StartCapture(config, sink);
        ASSERT_TRUE(WaitFor([&] { return sink.Records().size() == 6 && replay.log->checks >= 2; }));
        manager.Stop();
        EXPECT_EQ(replay.log->forceStops, 1);
        EXPECT_EQ(replay.log->starts, 1);
        EXPECT_EQ(sink.stopRequests, 0);
        EXPECT_EQ(sink.ended, 1);
    }
}

// The receives fail while the NDIS state monitor runs: the monitor ends
// with the loop, the window shows the failure once and the capture ends by
// itself, without a stop from the user.
TEST_F(PacketCapture, FailureWhileTheNdisMonitorRunsIsShownAndEndsTheCapture) {
    WriteSettings(L"Mon_IP=1\r\nMon_Cap=1");
    // The state checks the monitor makes while the receives fail: the last
    // failing receive waits (up to 5 s, well within the wait for the end
    // below) for one made after the first failed, so that the count does not
    // hang on how the threads happen to be scheduled. The check before the
    // start is not among them.
    std::atomic<int> checks{0};
    std::atomic<int> atFirstFailure{-1};
    std::atomic<int> whileFailing{-1};
    TESTS::ScopedReplay replay(Traffic(), TESTS::ReplayStream::IPv4, [&](TESTS::ReplayStream& s) {
        s.checkState = [&checks](int n) {
            checks = n;
            return true;
        };
        s.receiveError = [&](int n) {
            if (n == 1) atFirstFailure = checks.load();
            if (n == CAPTURE::kReceiveFailureLimit) {
                const ULONGLONG end = GetTickCount64() + 5000;
                while (checks.load() == atFirstFailure.load() && GetTickCount64() < end) Sleep(1);
                whileFailing = checks.load() - atFirstFailure.load();
            }
            return WSAENETDOWN;
        };
    });
    TESTS::TestSink sink;
    sink.answer = IDYES;
    PacketCaptureManager manager;
    manager.monitorPeriodMs = 10;
    PacketCaptureConfig config;
    manager.StartCapture(config, sink);
    // When the thread waits for ever, the manager's stop at the end of the
    // test (the window's) still ends it.
    ASSERT_NE(sink.endedFlag.Wait(30000), 0) << "hangs: the capture thread did not end after " << replay.log->receives
                                             << " failed receives and " << replay.log->checks << " state checks";
    EXPECT_EQ(replay.log->receives, CAPTURE::kReceiveFailureLimit);
    EXPECT_GE(atFirstFailure.load(), 1) << "the state was not checked before the start";
    EXPECT_GE(whileFailing.load(), 1) << "the monitor made no state check while the receives were failing";
    const auto boxes = sink.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, CAPTURE::kNdisQuestion);
    EXPECT_EQ(boxes[1].text, SYSTEM::SystemErrorText(WSAENETDOWN));
    EXPECT_EQ(boxes[1].caption, L"パケットキャプチャ");
    EXPECT_EQ(boxes[1].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(sink.stopRequests, 0);
    EXPECT_FALSE(manager.IsRunning());
    // The window's end handler.
    manager.Stop();
    EXPECT_EQ(sink.ended, 1);
    EXPECT_EQ(replay.log->stops, 1);
    EXPECT_EQ(PacketCaptureStreamReferences(), 0);
}

TEST_F(PacketCapture, LoadSettingsFromTheFile) {
    WriteSettings(L"Mon_Filter_4_1=0,dstport,80\r\nMon_Filter_4_3=1,srcip,10.0.0.9\r\nMon_Filter_4_51=0,len,1\r\n"
                  L"Mon_Filter_6_ndis_1=0,len,1\r\nMon_Protocol_4=TCP,UDP\r\nMon_NIC=no such adapter",
                  L"IconSize=2");
    PacketCaptureConfig config;
    config.LoadSettings();
    EXPECT_EQ(config.iconSize, 2);
    EXPECT_EQ(config.settings.ipVersion, 0);
    EXPECT_EQ(config.settings.captureMethod, 0);
    EXPECT_EQ(config.filter4.dstPortRanges, (std::vector<std::pair<int, int>>{{80, 81}}));
    EXPECT_EQ(config.filter4.srcRanges.size(), 2u);  // all but 10.0.0.9
    EXPECT_EQ(config.filter4.lenRanges, (std::vector<std::pair<int, int>>{{1, 65536}}));
    EXPECT_EQ(config.filter4.protocols, (std::vector<int>{6, 17}));
    EXPECT_FALSE(config.settings.excludeProtocols);
    // An unknown adapter name falls back on the first adapter of the family.
    EXPECT_EQ(config.settings.nicName, L"イーサネット");
    EXPECT_EQ(config.settings.nicAddress, L"127.0.0.1");
    EXPECT_EQ(config.settings.adapters.size(), 2u);

    // Missing keys: every protocol, every value.
    WriteSettings(L"Mon_IP=1\r\nMon_Cap=1");
    config.LoadSettings();
    EXPECT_EQ(config.settings.ipVersion, 1);
    EXPECT_EQ(config.settings.captureMethod, 1);
    EXPECT_EQ(config.settings.nicAddress, L"::1");
    config.CopyConditions();
    PacketRecordFilter all(config.settings);
    PacketRecord r;
    r.length = 1;
    for (uint32_t protocol : {0u, 6u, 47u, 255u, 1000u}) {
        r.protocol = protocol;
        EXPECT_TRUE(all.Passes(r)) << protocol;
    }

    // Out-of-range Mon_Cap reads as the raw socket; the adapter read
    // failing keeps the adapters as they were.
    WriteSettings(L"Mon_IP=1\r\nMon_Cap=9");
    adapters->adapterError = ERROR_NOT_ENOUGH_MEMORY;
    config.LoadSettings();
    EXPECT_EQ(config.settings.captureMethod, 0);
    EXPECT_EQ(config.settings.adapters.size(), 1u);
    EXPECT_EQ(config.settings.nicAddress, L"::1");
}
