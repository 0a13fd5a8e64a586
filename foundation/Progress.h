#pragma once
// Work that shows its progress while it runs, seen from the work's side: the
// bars and the status text it reports to (a sink), the work itself (start,
// cancel, done), and the runner that shows a progress display over an owner
// window while the work runs. The work never sees a window; the program's
// progress dialog is one runner, and a runner without a display serves where
// nobody watches.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace PROGRESS {

// One progress bar. Positions run from 0 to the maximum. Safe to call from
// any thread.
class Bar {
public:
    virtual ~Bar() = default;
    // False, and nothing changes, for a maximum below 1.
    virtual bool SetRange(int32_t maximum) = 0;
    // Stores the position clamped to [0, maximum].
    virtual void SetPos(int32_t position) = 0;
    virtual int32_t GetPos() = 0;
    virtual int32_t GetRange() = 0;
    virtual void SetStep(int32_t step) = 0;
    virtual void StepIt() = 0;
};

// A bar that keeps its position and shows nothing; a display derives from it
// and shows the positions in _moved. Position, maximum and step are read and
// stepped without a lock: a sweep's threads step a bar once per address.
class CountingBar : public Bar {
public:
    bool SetRange(int32_t maximum) override;
    void SetPos(int32_t position) override;
    int32_t GetPos() override { return _position.load(); }
    int32_t GetRange() override { return _maximum.load(); }
    void SetStep(int32_t step) override { _step.store(step); }
    void StepIt() override;

protected:
    // After the position changed: `always` for a set position, false for a
    // step.
    virtual void _moved(bool always) { (void)always; }

private:
    int32_t _clamp(int64_t position) const;

    std::atomic<int32_t> _maximum{2147483647};
    std::atomic<int32_t> _position{0};
    std::atomic<int32_t> _step{1};
};

// A bar for work whose display has gone (a closed window hands its workers
// this in place of its own bar): it counts and shows nothing.
class NullProgress : public CountingBar {};

// What a piece of work reports its progress to. Every call is safe from any
// thread.
class Sink {
public:
    virtual ~Sink() = default;
    // The main steps and the finer steps; null until the display is up.
    virtual std::shared_ptr<Bar> Upper() const = 0;
    virtual std::shared_ptr<Bar> Lower() const = 0;
    // Shows the status text before it returns.
    virtual void SetStatusText(const std::wstring& text) = 0;
    // Shows the status text without waiting; of several texts given
    // meanwhile the last one is shown.
    virtual void PostStatusText(const std::wstring& text) = 0;
    // The user asked the work to end.
    virtual bool IsCancelled() const = 0;
};

// A sink that shows nothing: its bars count, its texts are dropped.
class QuietSink : public Sink {
public:
    explicit QuietSink(int32_t upperRange = 2147483647);
    std::shared_ptr<Bar> Upper() const override { return _upper; }
    std::shared_ptr<Bar> Lower() const override { return _lower; }
    void SetStatusText(const std::wstring&) override {}
    void PostStatusText(const std::wstring&) override {}
    bool IsCancelled() const override { return false; }

private:
    std::shared_ptr<Bar> _upper;
    std::shared_ptr<Bar> _lower;
};

// Work shown behind a progress display.
class Work {
public:
    virtual ~Work() = default;
    // Starts the work, which reports to the sink, on the display's thread
    // once the display is up. `done` is to be called once when the work has
    // ended, on any thread (it only posts). Throws (std::system_error when a
    // thread cannot be had) when the work cannot start; `done` is then not
    // called.
    virtual void Start(std::shared_ptr<Sink> sink, std::function<void()> done) = 0;
    // Asks the started work to end soon (the display's thread); its `done`
    // still comes.
    virtual void Cancel() = 0;
};

// Work of two functions.
class FunctionWork : public Work {
public:
    using StartFn = std::function<void(std::shared_ptr<Sink>, std::function<void()>)>;
    FunctionWork(StartFn start, std::function<void()> cancel)
        : _start(std::move(start)), _cancel(std::move(cancel)) {}
    void Start(std::shared_ptr<Sink> sink, std::function<void()> done) override {
        _start(std::move(sink), std::move(done));
    }
    void Cancel() override {
        if (_cancel) _cancel();
    }

private:
    StartFn _start;
    std::function<void()> _cancel;
};

// How a progress display looks, and the name its trace lines go under.
struct Look {
    bool minimise = false;     // shown minimised (an unattended run)
    bool topmostBars = false;  // the bars are made topmost windows
    int32_t upperRange = 2147483647;  // the upper bar's maximum
    std::wstring traceName;
};

// Runs work behind a progress display.
class Runner {
public:
    virtual ~Runner() = default;
    // Shows the display over `owner` (may be null), starts the work and
    // returns once the work has ended: the display's result, not 0 when it
    // ended normally. Work that could not start ends the display at once and
    // its failure is thrown on to the caller.
    virtual int Run(Work& work, const Look& look, HWND owner) = 0;
};

// Runs the work with a quiet sink and waits for its end on the calling
// thread; it is never cancelled.
class QuietRunner : public Runner {
public:
    int Run(Work& work, const Look& look, HWND owner) override;
};

}  // namespace PROGRESS
