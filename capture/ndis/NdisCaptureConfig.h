#pragma once
// The system configuration an NDIS capture needs while it runs, and undoes
// after: the NdisCap service's "RefCount" and "CaptureMode" values, the
// NetTrace session's "CaptureEnabled" value, and the binding of the capture
// filter "ms_ndiscap" to the chosen adapter. Each piece tells whether it is
// in force (GetCurrentValue) and switches on or off (Edit).

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/ndis/NetworkConfiguration.h"
#include "foundation/Synchronization.h"
#include "settings/ComScope.h"

namespace NDIS {

inline constexpr wchar_t kNdisCapKey[] = L"System\\CurrentControlSet\\Services\\NdisCap\\Parameters";
inline constexpr wchar_t kNetTraceKey[] = L"System\\CurrentControlSet\\Control\\NetTrace\\Session";
inline constexpr wchar_t kCaptureComponent[] = L"ms_ndiscap";
inline constexpr wchar_t kLockClient[] = L"NdisCapPacket";

// HKEY_LOCAL_MACHINE "RefCount" (captures that use the filter) and
// "CaptureMode".
class NdiscapParameters {
public:
    // "RefCount" reads as a REG_DWORD other than 0.
    static bool GetCurrentValue();
    // On: "CaptureMode" 0 and "RefCount" one more; off: "RefCount" one less
    // (not below 0). False, with nothing written, unless "RefCount" reads as
    // a REG_DWORD; false when a write fails.
    static bool Edit(bool on);
};

// HKEY_CURRENT_USER "CaptureEnabled" of the NetTrace session.
class NettraceParameters {
public:
    static bool GetCurrentValue();
    // On writes 1 over 0 (a missing value counts as 0), off writes 0 over
    // another value; otherwise nothing is written. False when the key
    // cannot be opened, the value is not a REG_DWORD or a write fails.
    static bool Edit(bool on);
};

// Throws "INetCfgインターフェース エラー\nエラーコード：<result>" as a
// std::wstring unless the result is S_OK.
void CheckNetCfgResult(HRESULT result);

// One use of the network configuration: COM on this thread, the
// configuration object, its write lock, its initialisation and the capture
// filter's component. Each step that succeeded is undone when the session
// ends, also when a later step fails and the constructor throws.
class NetCfgSession {
public:
    NetCfgSession();
    ~NetCfgSession() = default;
    NetCfgSession(const NetCfgSession&) = delete;
    NetCfgSession& operator=(const NetCfgSession&) = delete;

    // Calls `visit` for each binding path below the capture filter while it
    // returns nonzero.
    void ForEachBindingPath(const std::function<int(BindingPath&)>& visit);
    // Calls `visit` with the lower component's GUID of each interface of
    // the path while it returns nonzero.
    static void ForEachBindingInterface(BindingPath& path, const std::function<int(const GUID& lower)>& visit);
    NetworkConfiguration& Configuration() { return *_config; }

private:
    // Runs `undo` on the configuration when it goes.
    class Step {
    public:
        Step(NetworkConfiguration& config, HRESULT (NetworkConfiguration::*undo)())
            : _config(config), _undo(undo) {}
        ~Step() { (_config.*_undo)(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        NetworkConfiguration& _config;
        HRESULT (NetworkConfiguration::*_undo)();
    };

    // Ends in the reverse order: uninitialise, release the write lock,
    // release the interfaces, COM.
    SYSTEM::ComScope _com;
    std::unique_ptr<NetworkConfiguration> _config;
    std::optional<Step> _writeLock;
    std::optional<Step> _initialized;
};

// The capture filter's binding to one adapter.
class NdiscapConfig {
public:
    explicit NdiscapConfig(const GUID& adapter) : _adapter(adapter) {}

    // The binding path to the adapter is enabled (true also when no path
    // leads to it); false on any failure.
    bool GetCurrentValue();
    // Enables or disables the path to the adapter and applies the change;
    // false on any failure.
    bool Edit(bool enable);
    bool Enable() { return GetCurrentValue() || Edit(true); }
    bool Disable() { return !GetCurrentValue() || Edit(false); }

private:
    CriticalSection _lock;
    GUID _adapter;
};

}  // namespace NDIS
