#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CaptureFakes.h"
#include "capture/CaptureStateMonitor.h"

namespace {

struct MonitorRun {
    std::atomic<bool> running{true};
    std::atomic<bool> looping{true};
    std::shared_ptr<TESTS::ReplayLog> log = std::make_shared<TESTS::ReplayLog>();
    TESTS::ReplayStream stream{{}, TESTS::ReplayStream::IPv4, log};
    TESTS::TestSink sink;
};

}  // namespace

TEST(CaptureStateMonitor, ChangedConfigurationWarnsOnceThenAsksForTheStop) {
    MonitorRun run;
    run.stream.checkState = [](int check) { return check < 3; };
    CAPTURE::CaptureStateMonitor(run.running, run.looping, run.stream, run.sink, 10);
    EXPECT_EQ(run.log->checks, 3);
    const auto boxes = run.sink.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              L"NDIS Capture LightWeight Filterの構成設定が他のアプリケーションによって変更されました。\r\n"
              L"キャプチャを停止します。");
    EXPECT_EQ(boxes[0].caption, L"パケットキャプチャ");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(run.sink.stopRequests, 1);
}

// The window's stop, or the capture loop ending by itself on a failure.
struct EndCase {
    const char* what;
    std::atomic<bool> MonitorRun::*flag;
};
const EndCase kEnds[] = {{"stop", &MonitorRun::running}, {"loop ended", &MonitorRun::looping}};

TEST(CaptureStateMonitor, StopsCheckingWhenTheCaptureStops) {
    for (const auto& end : kEnds) {
        SCOPED_TRACE(end.what);
        MonitorRun run;
        std::thread monitor(
            [&] { CAPTURE::CaptureStateMonitor(run.running, run.looping, run.stream, run.sink, 1000); });
        while (run.log->checks < 1) Sleep(1);
        const ULONGLONG start = GetTickCount64();
        run.*end.flag = false;
        monitor.join();
        // The sleep between checks ends with the stop.
        EXPECT_LT(GetTickCount64() - start, 500u);
        EXPECT_EQ(run.log->checks, 1);
        EXPECT_TRUE(run.sink.Boxes().empty());
        EXPECT_EQ(run.sink.stopRequests, 0);
    }
}

// The stop undoes the configuration, so a check that falls into it fails:
// no warning, no second stop, and the monitor ends.
TEST(CaptureStateMonitor, StopDuringAFailingCheckShowsNoBox) {
    MonitorRun run;
    run.stream.checkState = [&run](int) {
        run.running = false;
        return false;
    };
    CAPTURE::CaptureStateMonitor(run.running, run.looping, run.stream, run.sink, 10);
    EXPECT_TRUE(run.sink.Boxes().empty());
    EXPECT_EQ(run.sink.stopRequests, 0);
}

// The warning left open while the window stops the capture, or while the
// capture loop ends by itself: the monitor does not hold up the end of the
// capture thread, and asks for no stop.
TEST(CaptureStateMonitor, StopWhileTheWarningIsOpen) {
    for (const auto& end : kEnds) {
        SCOPED_TRACE(end.what);
        MonitorRun run;
        run.sink.answer = 0;
        run.stream.checkState = [](int) { return false; };
        std::thread monitor([&] { CAPTURE::CaptureStateMonitor(run.running, run.looping, run.stream, run.sink, 10); });
        ASSERT_NE(run.sink.boxFlag.Wait(5000), 0);
        run.*end.flag = false;
        monitor.join();
        EXPECT_EQ(run.sink.Boxes().size(), 1u);
        EXPECT_EQ(run.sink.stopRequests, 0);
    }
}
