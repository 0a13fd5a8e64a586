#pragma once
// Reads one value of a remote host's registry. The remote calls run behind a
// small interface (tests answer with recorded data) on a thread of their own,
// so that the reader's abort event ends a pending wait at once.

#include <windows.h>

#include <memory>
#include <string>

#include "foundation/UniqueHandle.h"
#include "foundation/ServiceSlot.h"

namespace SYSTEM {

// The registry calls of a remote read; each answers the platform's status.
class RemoteRegistryApi {
public:
    virtual ~RemoteRegistryApi() = default;
    virtual LSTATUS Connect(const std::wstring& host, HKEY root, HKEY* out) = 0;
    virtual LSTATUS OpenKey(HKEY key, const std::wstring& path, DWORD options, REGSAM access, HKEY* out) = 0;
    virtual LSTATUS QueryValue(HKEY key, const std::wstring& name, DWORD* type, BYTE* data, DWORD* size) = 0;
    virtual LSTATUS CloseKey(HKEY key) = 0;
};

class PlatformRemoteRegistryApi : public RemoteRegistryApi {
public:
    LSTATUS Connect(const std::wstring& host, HKEY root, HKEY* out) override;
    LSTATUS OpenKey(HKEY key, const std::wstring& path, DWORD options, REGSAM access, HKEY* out) override;
    LSTATUS QueryValue(HKEY key, const std::wstring& name, DWORD* type, BYTE* data, DWORD* size) override;
    LSTATUS CloseKey(HKEY key) override;
};

// The remote registry calls every caller uses: the platform's unless a test put others in.
using RemoteRegistrySlot = SYSTEM::ServiceSlot<RemoteRegistryApi, PlatformRemoteRegistryApi>;
inline std::shared_ptr<RemoteRegistryApi> CurrentRemoteRegistryApi() { return RemoteRegistrySlot::Current(); }

class RegistryReader {
public:
    // Thrown by value by ReadValue.
    enum ERR {
        ERR_HOST = 1,      // the host name is empty
        ERR_CONNECT = 2,   // the connection failed
        ERR_OPEN = 3,      // the key could not be opened
        ERR_QUERY = 4,     // the value could not be read (or is longer than 300 bytes)
        ERR_CANCEL = 5,    // the abort event was set
        ERR_UNKNOWN = 6,   // anything else (the remote calls did not end in time)
    };
    static constexpr DWORD kDataBytes = 300;
    static constexpr DWORD kDefaultWaitMs = 60000;

    RegistryReader();
    RegistryReader(const RegistryReader&) = delete;
    RegistryReader& operator=(const RegistryReader&) = delete;

    // The value as text; throws ERR. The abort event is looked at between
    // the remote calls, and a wait for a remote call ends when it is set
    // (the call itself finishes on its own thread and is then discarded).
    std::wstring ReadValue(const std::wstring& host, HKEY root, const std::wstring& keyPath,
                           const std::wstring& valueName);
    // Sets the abort event: a pending or later read ends with ERR_CANCEL.
    void Abort() { SetEvent(_abort.get()); }
    HANDLE AbortEvent() const { return _abort.get(); }

    // The longest wait for the remote calls of one read.
    DWORD waitMs = kDefaultWaitMs;
    // The text of the last ReadRemoteRegistryValue (empty when it failed).
    std::wstring value;

private:
    UniqueHandle _abort;
};

// ReadValue as a code: 0 with the text in reader.value, else the error.
int ReadRemoteRegistryValue(RegistryReader& reader, const std::wstring& host, HKEY root,
                            const std::wstring& keyPath, const std::wstring& valueName);
// The message of a code 1..6; any other code gives the text of 6.
const std::wstring& RemoteRegistryMessage(int code);

}  // namespace SYSTEM
