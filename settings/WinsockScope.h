#pragma once
// Winsock 2.0 started for the life of the object.

#include <winsock2.h>

class WinsockScope {
public:
    WinsockScope() {
        WSADATA data{};
        _started = WSAStartup(MAKEWORD(2, 0), &data) == 0;
    }
    ~WinsockScope() {
        if (_started) WSACleanup();
    }
    WinsockScope(const WinsockScope&) = delete;
    WinsockScope& operator=(const WinsockScope&) = delete;
    bool Started() const { return _started; }

private:
    bool _started = false;
};
