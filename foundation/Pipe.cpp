#include "Pipe.h"

namespace SYSTEM {

Pipe::Pipe() {
    if (!CreatePipe(&_read, &_write, &_sa, 0)) throw L"SYSTEM::Pipe::Pipe";
    SetHandleInformation(_read, HANDLE_FLAG_INHERIT, 0);
}

Pipe::~Pipe() {
    if (_read) CloseHandle(_read);
    CloseWriteEnd();
}

void Pipe::CloseWriteEnd() {
    if (_write) {
        CloseHandle(_write);
        _write = nullptr;
    }
}

}  // namespace SYSTEM
