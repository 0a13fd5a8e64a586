#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CaptureFakes.h"
#include "NdisFakes.h"
#include "PacketBytes.h"
#include "TestSupport.h"
#include "capture/CaptureStateMonitor.h"
#include "capture/PacketCaptureManager.h"
#include "capture/ndis/FrameAssembler.h"
#include "capture/ndis/NDIS_IPv6PacketCaptureStream.h"
#include "capture/ndis/NdisCaptureConfig.h"

namespace {

using Entries = std::vector<std::string>;

constexpr GUID kAdapter = {0xAAAA0001, 0x1, 0x2, {1, 1, 1, 1, 1, 1, 1, 1}};
constexpr GUID kProtocol = {0xCCCC0003, 0x1, 0x2, {3, 3, 3, 3, 3, 3, 3, 3}};
constexpr GUID kFrameA = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kFrameB = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};

bool WaitFor(const std::function<bool()>& done, DWORD ms = 10000) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done()) {
        if (GetTickCount64() > until) return false;
        Sleep(5);
    }
    return true;
}

IP::AdapterInfo Adapter(DWORD ifType = 6) {
    IP::AdapterInfo a;
    a.family = AF_INET6;
    a.friendlyName = L"イーサネット";
    a.addressText = L"::1";
    a.ifType = ifType;
    a.guid = kAdapter;
    return a;
}

class NdisStream : public testing::Test {
protected:
    void SetUp() override {
        fakes.bindings->paths = {{{kProtocol, kAdapter}, false}};
        fakes.registry->Set(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"RefCount", {REG_DWORD, 0});
    }
    // The journal's entries from `from` on.
    Entries Since(size_t from) {
        const Entries all = fakes.journal->Entries();
        return from < all.size() ? Entries(all.begin() + static_cast<long>(from), all.end()) : Entries{};
    }
    // The calls of a stop from `from` on: the session's end on the trace
    // thread (which the stop waits for) may come at any point after the
    // session's stop; it is checked and left out.
    Entries StopCalls(size_t from) {
        Entries calls = Since(from);
        const auto end = std::find(calls.begin(), calls.end(), "process end");
        EXPECT_NE(end, calls.end());
        if (end != calls.end()) {
            EXPECT_NE(end, calls.begin());
            calls.erase(end);
        }
        return calls;
    }
    long long Value(HKEY root, const wchar_t* key, const wchar_t* name) { return fakes.registry->Get(root, key, name); }

    TESTS::ScopedNdisFakes fakes;
};

const Entries kStartCalls = {"service start", "NdisCap CaptureMode=0", "NdisCap RefCount=1",
                             "NetTrace CaptureEnabled=1", "binding enable", "session start"};
const Entries kStopCalls = {"session stop", "binding disable", "NetTrace CaptureEnabled=0", "NdisCap RefCount=0",
                            "service stop"};

}  // namespace

TEST_F(NdisStream, StartAndForceStopCallInOrder) {
    NDIS_IPv6PacketCaptureStream stream(Adapter());
    stream.Start();
    EXPECT_TRUE(stream.IsRunning());
    EXPECT_EQ(fakes.journal->Entries(), kStartCalls);
    EXPECT_TRUE(stream.CheckState());
    // The session as it was asked for.
    EXPECT_EQ(fakes.tracing->lastStart.Wnode.BufferSize, 4216u);
    EXPECT_EQ(fakes.tracing->lastStart.Wnode.ClientContext, 2u);
    EXPECT_EQ(fakes.tracing->lastStart.LogFileMode, static_cast<ULONG>(EVENT_TRACE_REAL_TIME_MODE));
    EXPECT_EQ(fakes.tracing->lastStart.LoggerNameOffset, 120u);
    EXPECT_TRUE(NDIS::GuidEqual()(fakes.tracing->enabledProvider, NDIS::kCaptureProvider));
    EXPECT_EQ(fakes.tracing->enabledLevel, 4);

    // Frames that nobody received are dropped by the stop.
    fakes.tracing->Post(kFrameA, true, TESTS::IPv6Frame{}.Bytes(), NDIS::kCaptureProvider);
    fakes.tracing->Post(kFrameB, false, {1, 2, 3}, NDIS::kCaptureProvider);  // its last piece never comes
    ASSERT_TRUE(fakes.tracing->WaitDelivered());
    EXPECT_EQ(stream.PendingFragments(), 1u);

    const size_t mark = fakes.journal->Entries().size();
    stream.ForceStop();
    EXPECT_EQ(StopCalls(mark), kStopCalls);
    EXPECT_FALSE(stream.IsRunning());
    EXPECT_EQ(stream.PendingFragments(), 0u);
    EXPECT_EQ(fakes.tracing->stopHandles.front(), 0x1234u);
    EXPECT_FALSE(stream.CheckState());
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"RefCount"), 0);
    EXPECT_EQ(Value(HKEY_CURRENT_USER, NDIS::kNetTraceKey, L"CaptureEnabled"), 0);

    PacketRecord record;
    EXPECT_FALSE(stream.Receive(record));
    // A second start of the same object: the frame of the first run is gone.
    stream.Start();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(stream.Receive(record));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1500));
    stream.Stop();
    EXPECT_EQ(record.length, 0u);
}

TEST_F(NdisStream, DeliversIPv6FramesPutTogetherFromPieces) {
    NDIS_IPv6PacketCaptureStream stream(Adapter(71));
    EXPECT_EQ(stream.LinkHeaderOffset(), 18u);
    stream.Start();
    TESTS::IPv6Frame v6;
    v6.linkHeader = 18;
    v6.nextHeader = 17;
    v6.sourcePort = 547;
    v6.destinationPort = 546;
    const std::vector<BYTE> frame = v6.Bytes();
    TESTS::IPv6Frame v4 = v6;
    v4.etherType = 0x0800;
    // An IPv4 frame first, then the IPv6 frame in three pieces.
    fakes.tracing->Post(kFrameB, true, v4.Bytes(), NDIS::kCaptureProvider);
    fakes.tracing->Post(kFrameA, false, {frame.begin(), frame.begin() + 10}, NDIS::kCaptureProvider);
    fakes.tracing->Post(kFrameA, false, {frame.begin() + 10, frame.begin() + 50}, NDIS::kCaptureProvider);
    fakes.tracing->Post(kFrameA, true, {frame.begin() + 50, frame.end()}, NDIS::kCaptureProvider);
    PacketRecord record;
    ASSERT_TRUE(stream.Receive(record));
    EXPECT_EQ(record.length, 60u);
    EXPECT_EQ(record.protocolName, L"UDP");
    EXPECT_EQ(record.source, L"2001:db8::1");
    EXPECT_EQ(record.sourcePort, L"547");
    EXPECT_EQ(record.destinationPort, L"546");
    EXPECT_TRUE(record.IsValid());
    EXPECT_EQ(stream.PendingFragments(), 0u);
    stream.Stop();
}

// Traffic far beyond what the capture loop takes, all at once: the queue
// stays at its limit, the frames beyond it are dropped and counted, and
// the stop still ends everything in order.
TEST_F(NdisStream, FloodIsHeldAtTheQueueLimitAndTheDropsAreTraced) {
    constexpr size_t kFrames = 100000;
    TESTS::TraceCapture trace;
    NDIS_IPv6PacketCaptureStream stream(Adapter());
    stream.Start();
    TESTS::IPv6Frame v6;
    v6.nextHeader = 17;
    for (size_t i = 0; i < kFrames; ++i) {
        v6.sourcePort = static_cast<uint16_t>(1 + i % 60000);
        fakes.tracing->Post(kFrameA, true, v6.Bytes(), NDIS::kCaptureProvider);
    }
    ASSERT_TRUE(fakes.tracing->WaitDelivered(60000));
    EXPECT_EQ(stream.QueuedFrames(), NDIS::kFrameQueueLimit);
    EXPECT_EQ(stream.DroppedFrames(), kFrames - NDIS::kFrameQueueLimit);
    // The frames kept are the oldest, in order.
    for (int port : {1, 2}) {
        PacketRecord record;
        ASSERT_TRUE(stream.Receive(record));
        EXPECT_EQ(record.sourcePort, std::to_wstring(port));
    }
    // Room again: the next frame is taken.
    fakes.tracing->Post(kFrameA, true, v6.Bytes(), NDIS::kCaptureProvider);
    ASSERT_TRUE(fakes.tracing->WaitDelivered());
    EXPECT_EQ(stream.QueuedFrames(), NDIS::kFrameQueueLimit - 1);

    const size_t mark = fakes.journal->Entries().size();
    stream.Stop();
    EXPECT_EQ(StopCalls(mark), kStopCalls);
    EXPECT_FALSE(stream.IsRunning());
    EXPECT_FALSE(fakes.services->running);
    const std::wstring text = trace.Text();
    const size_t counted = text.find(L"破棄したフレーム数: " + std::to_wstring(kFrames - NDIS::kFrameQueueLimit));
    ASSERT_NE(counted, std::wstring::npos);
    const size_t newline = text.rfind(L'\n', counted);
    const size_t begin = newline == std::wstring::npos ? 0 : newline + 1;
    const std::wstring head = text.substr(begin, counted - begin);
    EXPECT_NE(head.find(L"NDIS_IPv6PacketCaptureStream::ForceStop"), std::wstring::npos) << head;
    // The next capture counts afresh.
    stream.Start();
    EXPECT_EQ(stream.DroppedFrames(), 0u);
    EXPECT_EQ(stream.QueuedFrames(), 0u);
    stream.Stop();
}

TEST_F(NdisStream, StopOfAStreamThatNeverStartedChangesNothing) {
    TESTS::TraceCapture trace;
    {
        NDIS_IPv6PacketCaptureStream stream(Adapter());
        stream.Stop();
        const std::wstring text = trace.Text();
        EXPECT_NE(text.find(L"NDIS_IPv6PacketCaptureStream::Stop"), std::wstring::npos);
        EXPECT_NE(text.find(L"開始"), std::wstring::npos);
        EXPECT_NE(text.find(L"終了(既に停止中)"), std::wstring::npos);
        EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 2);
        EXPECT_TRUE(fakes.journal->Entries().empty());
    }
    // Its ForceStop still undoes a configuration left in force.
    fakes.services->running = true;
    fakes.registry->Set(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"RefCount", {REG_DWORD, 2});
    fakes.registry->Set(HKEY_CURRENT_USER, NDIS::kNetTraceKey, L"CaptureEnabled", {REG_DWORD, 1});
    fakes.bindings->paths[0].enabled = true;
    NDIS_IPv6PacketCaptureStream stream(Adapter());
    stream.ForceStop();
    EXPECT_EQ(fakes.journal->Entries(), (Entries{"session stop", "binding disable", "NetTrace CaptureEnabled=0",
                                                 "NdisCap RefCount=1", "service stop"}));
}

TEST_F(NdisStream, SessionNameIsKeptByAStreamAndNewForTheNext) {
    std::wstring names[2];
    for (std::wstring& name : names) {
        NDIS_IPv6PacketCaptureStream stream(Adapter());
        name = stream.SessionName();
        stream.Start();
        stream.Stop();
        stream.Start();
        stream.Stop();
    }
    const auto& started = fakes.tracing->startedNames;
    ASSERT_EQ(started.size(), 4u);
    EXPECT_EQ(started[0], names[0]);
    EXPECT_EQ(started[1], names[0]);
    EXPECT_EQ(started[2], names[1]);
    EXPECT_EQ(started[3], names[1]);
    EXPECT_NE(names[0], names[1]);
    // A stream made on another thread gets a name of its own as well.
    std::wstring other;
    std::thread([&] { other = NDIS_IPv6PacketCaptureStream(Adapter()).SessionName(); }).join();
    for (const std::wstring& name : {names[0], names[1], other}) {
        ASSERT_EQ(name.size(), 24u);
        EXPECT_EQ(name.substr(0, 8), L"ipv6cap_");
        EXPECT_EQ(name.find_first_not_of(L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 8),
                  std::wstring::npos);
    }
    EXPECT_NE(other, names[0]);
    EXPECT_NE(other, names[1]);
}

TEST_F(NdisStream, ExistingSessionOfTheNameIsReplaced) {
    fakes.tracing->startResults = {ERROR_ALREADY_EXISTS};
    TESTS::TraceCapture trace;
    NDIS_IPv6PacketCaptureStream stream(Adapter());
    stream.Start();
    const std::wstring text = trace.Text();
    const size_t found = text.find(L"既存トレースセッションを検知");
    ASSERT_NE(found, std::wstring::npos);
    EXPECT_NE(text.find(L"トレースを再開始", found), std::wstring::npos);
    ASSERT_EQ(fakes.tracing->stopNames.size(), 1u);
    EXPECT_EQ(fakes.tracing->stopNames[0], stream.SessionName());
    EXPECT_EQ(fakes.tracing->startedNames.size(), 2u);
    // The new session carries frames.
    fakes.tracing->Post(kFrameA, true, TESTS::IPv6Frame{}.Bytes(), NDIS::kCaptureProvider);
    PacketRecord record;
    EXPECT_TRUE(stream.Receive(record));
    stream.Stop();
}

TEST_F(NdisStream, SessionThatCannotBeOpenedFailsTheStartAndUndoesEverything) {
    struct Case {
        const char* what;
        std::function<void(TESTS::FakeEventTracing&)> setup;
    };
    const Case cases[] = {
        {"start refused", [](TESTS::FakeEventTracing& t) { t.startResults = {ERROR_ACCESS_DENIED}; }},
        {"existing session, second start refused",
         [](TESTS::FakeEventTracing& t) { t.startResults = {ERROR_ALREADY_EXISTS, ERROR_ALREADY_EXISTS}; }},
        {"provider not enabled", [](TESTS::FakeEventTracing& t) { t.enableResult = ERROR_ACCESS_DENIED; }},
        {"session not opened", [](TESTS::FakeEventTracing& t) { t.openFails = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TESTS::ScopedNdisFakes local;
        local.bindings->paths = {{{kAdapter}, false}};
        local.registry->Set(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"RefCount", {REG_DWORD, 0});
        c.setup(*local.tracing);
        NDIS_IPv6PacketCaptureStream stream(Adapter());
        try {
            stream.Start();
            ADD_FAILURE() << "no throw";
        } catch (const std::wstring& text) {
            EXPECT_EQ(text, L"トレースの開始に失敗しました。");
        }
        EXPECT_EQ(stream.GetName(), L"トレースの開始に失敗しました。");
        EXPECT_FALSE(stream.IsRunning());
        const Entries entries = local.journal->Entries();
        ASSERT_GE(entries.size(), 5u);
        EXPECT_EQ(Entries(entries.end() - 5, entries.end()),
                  (Entries{"session stop", "binding disable", "NetTrace CaptureEnabled=0", "NdisCap RefCount=0",
                           "service stop"}));
        EXPECT_FALSE(local.services->running);
        EXPECT_FALSE(local.bindings->paths[0].enabled);
        EXPECT_EQ(local.registry->Get(HKEY_LOCAL_MACHINE, NDIS::kNdisCapKey, L"RefCount"), 0);
    }
}

// The window stops the capture while the start still waits for its
// session: the start ends without a failure to show.
TEST_F(NdisStream, StopWhileTheSessionOpensIsNoFailure) {
    SYSTEM::WaitFlag opening;
    SYSTEM::WaitFlag release;
    fakes.tracing->beforeOpen = [&] {
        opening.Set();
        release.Wait(INFINITE);
    };
    NDIS_IPv6PacketCaptureStream stream(Adapter());
    std::wstring thrown = L"none";
    std::thread starter([&] {
        try {
            stream.Start();
        } catch (const std::wstring& text) {
            thrown = text;
        }
    });
    ASSERT_NE(opening.Wait(10000), 0);
    std::thread releaser([&] {
        Sleep(100);
        release.Set();
    });
    stream.Stop();
    releaser.join();
    starter.join();
    EXPECT_EQ(thrown, L"none");
    EXPECT_EQ(stream.GetName(), L"");
    EXPECT_FALSE(stream.IsRunning());
    EXPECT_FALSE(fakes.services->running);
}

TEST_F(NdisStream, WaitingReceiveReturnsSoonAfterAStop) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause(0, 3);
    NDIS_IPv6PacketCaptureStream stream(Adapter());
    long long slowest = 0;
    for (int run = 0; run < 1000; ++run) {
        stream.Start();
        std::atomic<long long> returnedAt{0};
        std::thread receiver([&] {
            PacketRecord record;
            while (stream.Receive(record) || stream.IsRunning()) {
            }
            returnedAt = GetTickCount64();
        });
        Sleep(static_cast<DWORD>(pause(random)));
        const ULONGLONG stoppedAt = GetTickCount64();
        stream.ForceStop();
        receiver.join();
        slowest = std::max(slowest, returnedAt.load() - static_cast<long long>(stoppedAt));
    }
    EXPECT_LT(slowest, 1000);
}

// Another program switches the configuration off during a capture: the
// window warns and then runs its stop command, which undoes the rest.
TEST_F(NdisStream, MonitorStopsACaptureWhoseConfigurationWasChanged) {
    TESTS::TestSink sink;
    sink.answer = IDYES;
    PacketCaptureSettings settings;
    settings.ipVersion = 1;
    settings.captureMethod = 1;
    PacketCaptureManager manager;
    manager.monitorPeriodMs = 50;
    manager.Start(Adapter(), settings, sink);
    ASSERT_TRUE(WaitFor([&] { return fakes.journal->Entries().size() >= kStartCalls.size(); }));
    EXPECT_EQ(fakes.journal->Entries(), kStartCalls);
    Sleep(200);
    EXPECT_EQ(sink.stopRequests, 0);
    fakes.registry->Set(HKEY_CURRENT_USER, NDIS::kNetTraceKey, L"CaptureEnabled", {REG_DWORD, 0});
    ASSERT_NE(sink.stopFlag.Wait(10000), 0);
    const auto boxes = sink.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, CAPTURE::kNdisQuestion);
    EXPECT_EQ(boxes[1].text,
              L"NDIS Capture LightWeight Filterの構成設定が他のアプリケーションによって変更されました。\r\n"
              L"キャプチャを停止します。");
    EXPECT_EQ(boxes[1].caption, L"パケットキャプチャ");
    EXPECT_EQ(boxes[1].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    // The stop command.
    const size_t mark = fakes.journal->Entries().size();
    manager.Stop();
    EXPECT_EQ(StopCalls(mark), (Entries{"session stop", "binding disable", "NdisCap RefCount=0", "service stop"}));
    EXPECT_EQ(sink.ended, 1);
    EXPECT_EQ(sink.stopRequests, 1);
    EXPECT_EQ(PacketCaptureStreamReferences(), 0);
}

TEST_F(NdisStream, FactoryMakesItForIPv6WithTheNdisMethod) {
    PacketCaptureStream* made = CreatePacketCaptureStream(1, 1, Adapter(71));
    auto* ndis = dynamic_cast<NDIS_IPv6PacketCaptureStream*>(made);
    ASSERT_NE(ndis, nullptr);
    EXPECT_EQ(ndis->LinkHeaderOffset(), 18u);
    EXPECT_FALSE(ndis->IsRunning());
    ReleasePacketCaptureStream();
    EXPECT_EQ(PacketCaptureStreamReferences(), 0);
    // Made and destroyed without a start: nothing was touched.
    EXPECT_TRUE(fakes.journal->Entries().empty());
}
