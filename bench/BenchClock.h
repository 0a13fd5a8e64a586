#pragma once
// A high-resolution stopwatch for the benchmarks.
#include <windows.h>

class BenchClock {
public:
    BenchClock() {
        QueryPerformanceFrequency(&_freq);
        Restart();
    }
    void Restart() { QueryPerformanceCounter(&_start); }
    static long long Now() {
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        return t.QuadPart;
    }
    double Seconds() const {
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        return double(t.QuadPart - _start.QuadPart) / double(_freq.QuadPart);
    }
    double ToMicroseconds(long long ticks) const { return double(ticks) * 1e6 / double(_freq.QuadPart); }

private:
    LARGE_INTEGER _freq{}, _start{};
};
