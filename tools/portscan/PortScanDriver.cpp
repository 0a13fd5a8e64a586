#include "tools/portscan/PortScanDriver.h"

#include <algorithm>
#include <system_error>

namespace {

unsigned TotalJobs(const PORTSCAN::ScanTargets& targets) {
    return static_cast<unsigned>(targets.addresses.size() * targets.ports.size());
}

}  // namespace

PortScanDriver::PortScanDriver(PortScanSink& sink, PortScanParameters parameters)
    : _sink(sink), _p(std::move(parameters)) {}

PortScanDriver::~PortScanDriver() { Release(); }

void PortScanDriver::StartPool() {
    const unsigned total = _p.targets ? TotalJobs(*_p.targets) : 0;
    const unsigned threads = std::max(1u, std::min(_p.threads, total));
    _pool = std::make_unique<SYSTEM::ThreadPool>(threads);
}

void PortScanDriver::Run() {
    if (!_p.targets || !_pool) return;
    const auto& targets = *_p.targets;
    const unsigned threadCount = static_cast<unsigned>(_pool->ThreadCount());
    for (size_t host = 0; host < targets.addresses.size(); ++host) {
        for (size_t port = 0; port < targets.ports.size(); ++port) {
            while (_posted - _completed.load() >= threadCount) {
                if (_cancel.load()) return;
                Sleep(_p.intervalMs);
            }
            if (_cancel.load()) return;
            _sink.Posting(static_cast<int>(host), static_cast<int>(port));
            auto job = std::make_unique<WORKER::PortScanWorker>(
                [this](const PortScanResult& result) {
                    _sink.Result(result);
                    _completed.fetch_add(1);
                },
                static_cast<int>(port), static_cast<int>(host), _p.targets, _p.tcp, _p.udp, _p.timeoutMs);
            _jobs.push_back(std::move(job));
            _pool->Push(_jobs.back().get());
            ++_posted;
            if (_cancel.load()) return;
        }
    }
}

void PortScanDriver::WaitAll() {
    for (auto& job : _jobs) job->Wait(INFINITE);
}

void PortScanDriver::Cancel() {
    _cancel = true;
    if (_pool) _pool->CancelAll();
}

void PortScanDriver::Release() {
    _pool.reset();
    _jobs.clear();
}

PortScanRun::PortScanRun(PortScanSink& sink, PortScanParameters parameters)
    : _sink(sink),
      _driver(std::make_unique<PortScanDriver>(sink, std::move(parameters))),
      _ended(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!_ended) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    _thread = std::thread([this] { _body(); });
}

PortScanRun::~PortScanRun() {
    Cancel();
    Join();
}

void PortScanRun::Cancel() {
    CSLock hold(_lock);
    if (!_finished && _driver) _driver->Cancel();
}

bool PortScanRun::IsFinished() {
    CSLock hold(_lock);
    return _finished;
}

void PortScanRun::Join() {
    if (!_thread.joinable()) return;
    SYSTEM::WaitServingSentMessages(_ended.get());
    _thread.join();
}

void PortScanRun::_body() {
    PortScanOutcome outcome;
    try {
        _driver->StartPool();
        _driver->Run();
    } catch (const std::system_error&) {
        outcome.failed = true;
    } catch (const std::bad_alloc&) {
        outcome.failed = true;
    }
    _driver->WaitAll();
    {
        CSLock hold(_lock);
        _finished = true;
        outcome.cancelled = _driver->IsCancelled();
        outcome.posted = _driver->Posted();
        _driver->Release();
        _driver.reset();
    }
    _sink.Finished(outcome);
    SetEvent(_ended.get());
}
