#pragma once
// One read of a system table shared by the threads that ask for it at the
// same time. A caller is only ever served by a read that began after it
// asked, so what it gets is as fresh as a read of its own; while one read
// runs, the callers that come meanwhile wait and share the next one.

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace IP {

template <class V>
class SharedRead {
public:
    struct Result {
        DWORD rc = NO_ERROR;
        std::shared_ptr<const V> value;
    };

    // `read` fills a value and answers NO_ERROR or an error code.
    template <class F>
    Result Get(F&& read) {
        std::unique_lock<std::mutex> lock(_mutex);
        // A read that is running began before this call: the next one serves it.
        const uint64_t wanted = _started + 1;
        while (_finished < wanted) {
            if (_reading) {
                _done.wait(lock);
                continue;
            }
            _reading = true;
            const uint64_t mine = ++_started;
            lock.unlock();
            Result result;
            try {
                auto value = std::make_shared<V>();
                result.rc = read(*value);
                result.value = std::move(value);
            } catch (...) {
                lock.lock();
                _reading = false;
                _finished = mine;
                _last = Result{ERROR_NOT_ENOUGH_MEMORY, nullptr};
                _done.notify_all();
                throw;
            }
            lock.lock();
            _reading = false;
            _finished = mine;
            _last = std::move(result);
            _done.notify_all();
        }
        return _last;
    }

private:
    std::mutex _mutex;
    std::condition_variable _done;
    uint64_t _started = 0, _finished = 0;
    bool _reading = false;
    Result _last;
};

}  // namespace IP
