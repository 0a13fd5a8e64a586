#pragma once
// A progress display for the search engine's tests, with no window: the sink
// records every status text and counts on both bars, the runner runs the
// work until it is done and can cancel it meanwhile as the cancel button
// would.

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "foundation/Progress.h"
#include "foundation/WaitFlag.h"

namespace TESTS {

class FakeProgressSink : public PROGRESS::Sink {
public:
    std::shared_ptr<PROGRESS::Bar> Upper() const override { return upper; }
    std::shared_ptr<PROGRESS::Bar> Lower() const override { return lower; }
    void SetStatusText(const std::wstring& text) override { _add(text); }
    void PostStatusText(const std::wstring& text) override { _add(text); }
    bool IsCancelled() const override { return cancelled.load(); }

    std::vector<std::wstring> Texts() {
        std::lock_guard<std::mutex> guard(_lock);
        return _texts;
    }

    std::shared_ptr<PROGRESS::CountingBar> upper = std::make_shared<PROGRESS::CountingBar>();
    std::shared_ptr<PROGRESS::CountingBar> lower = std::make_shared<PROGRESS::CountingBar>();
    std::atomic<bool> cancelled{false};

private:
    void _add(const std::wstring& text) {
        std::lock_guard<std::mutex> guard(_lock);
        _texts.push_back(text);
    }
    std::mutex _lock;
    std::vector<std::wstring> _texts;
};

class FakeProgressRunner : public PROGRESS::Runner {
public:
    int Run(PROGRESS::Work& work, const PROGRESS::Look& look_, HWND owner_) override {
        ++runs;
        look = look_;
        owner = owner_;
        sink->upper->SetRange(look.upperRange);
        auto ended = std::make_shared<SYSTEM::WaitFlag>();
        try {
            work.Start(sink, [ended] { ended->Set(); });
        } catch (const std::system_error&) {
            startFailed = true;
            return 1;
        }
        std::thread driver;
        if (during) driver = std::thread([this, &work] { during(*this, work); });
        ended->Wait(INFINITE);
        endedTick = GetTickCount64();
        if (driver.joinable()) driver.join();
        return 1;
    }
    // What the cancel button does.
    void Cancel(PROGRESS::Work& work) {
        sink->cancelled = true;
        sink->PostStatusText(L"キャンセル中…");
        work.Cancel();
    }

    // Runs on a thread of its own while the work runs.
    std::function<void(FakeProgressRunner&, PROGRESS::Work&)> during;
    std::shared_ptr<FakeProgressSink> sink = std::make_shared<FakeProgressSink>();
    int runs = 0;
    bool startFailed = false;
    PROGRESS::Look look;
    HWND owner = nullptr;
    ULONGLONG endedTick = 0;
};

}  // namespace TESTS
