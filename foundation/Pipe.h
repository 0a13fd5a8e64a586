#pragma once
// An anonymous pipe whose write end a child process inherits.

#include <windows.h>

namespace SYSTEM {

class Pipe {
public:
    // Throws the wide text "SYSTEM::Pipe::Pipe" when the pipe cannot be made.
    // Only the write end is inheritable: the child must not hold the read end.
    Pipe();
    virtual ~Pipe();
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    HANDLE ReadHandle() const { return _read; }
    HANDLE WriteHandle() const { return _write; }
    // Closes this process's write end once the child holds its own copy, so
    // that reading sees the end of the stream when the child is gone.
    void CloseWriteEnd();
    SECURITY_ATTRIBUTES* Attributes() { return &_sa; }

private:
    HANDLE _read = nullptr;
    HANDLE _write = nullptr;
    SECURITY_ATTRIBUTES _sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
};

}  // namespace SYSTEM
