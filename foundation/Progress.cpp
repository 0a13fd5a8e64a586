#include "foundation/Progress.h"

#include <algorithm>
#include <system_error>

#include "foundation/Trace.h"
#include "foundation/WaitFlag.h"

namespace PROGRESS {

int32_t CountingBar::_clamp(int64_t position) const {
    return static_cast<int32_t>(std::clamp<int64_t>(position, 0, _maximum.load()));
}

bool CountingBar::SetRange(int32_t maximum) {
    if (maximum < 1) return false;
    _maximum.store(maximum);
    return true;
}

void CountingBar::SetPos(int32_t position) {
    _position.store(_clamp(position));
    _moved(true);
}

void CountingBar::StepIt() {
    int32_t current = _position.load();
    while (!_position.compare_exchange_weak(current, _clamp(static_cast<int64_t>(current) + _step.load()))) {
    }
    _moved(false);
}

QuietSink::QuietSink(int32_t upperRange)
    : _upper(std::make_shared<CountingBar>()), _lower(std::make_shared<CountingBar>()) {
    _upper->SetRange(upperRange);
}

int QuietRunner::Run(Work& work, const Look& look, HWND) {
    auto ended = std::make_shared<SYSTEM::WaitFlag>();
    try {
        work.Start(std::make_shared<QuietSink>(look.upperRange), [ended] { ended->Set(); });
    } catch (const std::system_error&) {
        CV_TRACE(look.traceName.c_str(), L"検索スレッド生成失敗");
        return 1;
    }
    ended->Wait(INFINITE);
    return 1;
}

}  // namespace PROGRESS
