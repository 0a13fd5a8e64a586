#pragma once
// A resolver backend of recorded answers: forward lookups by (family, name),
// PTR queries by query name with the delay after which they answer.

#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "net/ResolverBackend.h"

namespace TESTS {

class FakeDnsQuerier : public IP::DnsQuerier {
public:
    FakeDnsQuerier(std::list<std::wstring> names, DWORD delayMs, std::atomic<int>* cancels)
        : _names(std::move(names)), _ready(GetTickCount64() + delayMs), _cancels(cancels) {}
    void Cancel() override {
        std::lock_guard<std::mutex> guard(_lock);
        if (_done()) return;
        _cancelled = true;
        ++*_cancels;
    }
    bool Wait(DWORD timeoutMs) override {
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(_lock);
                if (_done()) return true;
            }
            if (GetTickCount64() >= end) return false;
            Sleep(5);
        }
    }
    std::list<std::wstring> GetResult() override {
        std::lock_guard<std::mutex> guard(_lock);
        return _done() && !_cancelled ? _names : std::list<std::wstring>();
    }

private:
    bool _done() const { return _cancelled || GetTickCount64() >= _ready; }
    std::mutex _lock;
    std::list<std::wstring> _names;
    ULONGLONG _ready;
    bool _cancelled = false;
    std::atomic<int>* _cancels;
};

class FakeResolver : public IP::ResolverBackend {
public:
    std::list<std::wstring> LookupAddresses(USHORT family, DWORD, const std::wstring& name, HANDLE stop) override {
        if (const DWORD delay = forwardDelayMs.load()) {
            ++lookupsWaiting;
            bool stopped = false;
            if (stop) stopped = WaitForSingleObject(stop, delay) == WAIT_OBJECT_0;
            else Sleep(delay);
            if (stopped) Sleep(stoppedReturnMs.load());
            lookupsStopped += stopped ? 1 : 0;
            --lookupsWaiting;
            if (stopped) return {};
        }
        std::lock_guard<std::mutex> guard(_lock);
        auto it = forward.find({family, name});
        return it == forward.end() ? std::list<std::wstring>() : it->second;
    }
    std::unique_ptr<IP::DnsQuerier> StartPtrQuery(const std::wstring& queryName) override {
        std::lock_guard<std::mutex> guard(_lock);
        ++ptrQueries;
        auto it = reverse.find(queryName);
        if (it == reverse.end()) return std::make_unique<FakeDnsQuerier>(std::list<std::wstring>(), 0, &cancels);
        return std::make_unique<FakeDnsQuerier>(it->second.second, it->second.first, &cancels);
    }

    std::map<std::pair<USHORT, std::wstring>, std::list<std::wstring>> forward;
    std::map<std::wstring, std::pair<DWORD, std::list<std::wstring>>> reverse;  // delay, names
    std::atomic<int> cancels{0};
    // How long every forward lookup takes to answer, unless it is stopped.
    std::atomic<DWORD> forwardDelayMs{0};
    // How long a stopped lookup still takes to return.
    std::atomic<DWORD> stoppedReturnMs{0};
    // Forward lookups in that delay now, and those given up by a stop.
    std::atomic<int> lookupsWaiting{0};
    std::atomic<int> lookupsStopped{0};
    int ptrQueries = 0;

private:
    std::mutex _lock;
};

using ScopedResolver = SYSTEM::ScopedSlot<IP::ResolverBackendSlot>;

}  // namespace TESTS
