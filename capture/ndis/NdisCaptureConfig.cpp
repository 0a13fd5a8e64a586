#include "capture/ndis/NdisCaptureConfig.h"

#include <objbase.h>

#include <cstring>

#include "capture/ndis/RegistryValues.h"
#include "foundation/Trace.h"

namespace NDIS {

namespace {

constexpr wchar_t kRefCount[] = L"RefCount";
constexpr wchar_t kCaptureMode[] = L"CaptureMode";
constexpr wchar_t kCaptureEnabled[] = L"CaptureEnabled";
constexpr DWORD kWriteLockTimeoutMs = 5000;

constexpr wchar_t kNdiscapEditName[] = L"`anonymous-namespace'::NdiscapParameters::Edit";
constexpr wchar_t kNdiscapValueName[] = L"`anonymous-namespace'::NdiscapParameters::GetCurrentValue";
constexpr wchar_t kNettraceEditName[] = L"`anonymous-namespace'::NettraceParameters::Edit";
constexpr wchar_t kConfigEditName[] = L"`anonymous-namespace'::NdiscapConfig::Edit";

}  // namespace

bool NdiscapParameters::GetCurrentValue() {
    auto registry = RegistryValuesSlot::Current();
    if (registry->OpenKey(HKEY_LOCAL_MACHINE, kNdisCapKey) != ERROR_SUCCESS)
        CV_TRACE(kNdiscapValueName, L"Failed to create registory key");
    DWORD type = REG_NONE;
    DWORD value = 0;
    if (registry->ReadDword(HKEY_LOCAL_MACHINE, kNdisCapKey, kRefCount, type, value) != ERROR_SUCCESS ||
        type != REG_DWORD) {
        CV_TRACE(kNdiscapValueName, L"Failed to get key value");
        return false;
    }
    return value != 0;
}

bool NdiscapParameters::Edit(bool on) {
    CV_TRACE(kNdiscapEditName, L"開始");
    auto registry = RegistryValuesSlot::Current();
    DWORD type = REG_NONE;
    DWORD count = 0;
    if (registry->ReadDword(HKEY_LOCAL_MACHINE, kNdisCapKey, kRefCount, type, count) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return false;
    DWORD next = 0;
    if (on) {
        if (registry->WriteDword(HKEY_LOCAL_MACHINE, kNdisCapKey, kCaptureMode, 0) != ERROR_SUCCESS) return false;
        next = count + 1;
    } else {
        next = count == 0 ? 0 : count - 1;
    }
    if (registry->WriteDword(HKEY_LOCAL_MACHINE, kNdisCapKey, kRefCount, next) != ERROR_SUCCESS) return false;
    CV_TRACE(kNdiscapEditName, L"終了");
    return true;
}

bool NettraceParameters::GetCurrentValue() {
    DWORD type = REG_NONE;
    DWORD value = 0;
    return RegistryValuesSlot::Current()->ReadDword(HKEY_CURRENT_USER, kNetTraceKey, kCaptureEnabled, type,
                                                    value) == ERROR_SUCCESS &&
           type == REG_DWORD && value != 0;
}

bool NettraceParameters::Edit(bool on) {
    CV_TRACE(kNettraceEditName, L"開始");
    auto registry = RegistryValuesSlot::Current();
    if (registry->OpenKey(HKEY_CURRENT_USER, kNetTraceKey) != ERROR_SUCCESS) return false;
    DWORD type = REG_NONE;
    DWORD value = 0;
    const LSTATUS read = registry->ReadDword(HKEY_CURRENT_USER, kNetTraceKey, kCaptureEnabled, type, value);
    if (read == ERROR_FILE_NOT_FOUND) {
        value = 0;
    } else if (read != ERROR_SUCCESS || type != REG_DWORD) {
        return false;
    }
    if ((value == 0 && on) || (value != 0 && !on)) {
        if (registry->WriteDword(HKEY_CURRENT_USER, kNetTraceKey, kCaptureEnabled, on ? 1 : 0) != ERROR_SUCCESS)
            return false;
    }
    CV_TRACE(kNettraceEditName, L"終了");
    return true;
}

void CheckNetCfgResult(HRESULT result) {
    if (result == S_OK) return;
    throw std::wstring(L"INetCfgインターフェース エラー\nエラーコード：") + std::to_wstring(static_cast<long>(result));
}

NetCfgSession::NetCfgSession() : _com(CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_DISABLE_OLE1DDE)) {
    CheckNetCfgResult(NetworkConfigurationSlot::Current()->Create(_config));
    if (!_config) CheckNetCfgResult(E_POINTER);
    CheckNetCfgResult(_config->AcquireWriteLock(kWriteLockTimeoutMs, kLockClient));
    _writeLock.emplace(*_config, &NetworkConfiguration::ReleaseWriteLock);
    CheckNetCfgResult(_config->Initialize());
    _initialized.emplace(*_config, &NetworkConfiguration::Uninitialize);
    CheckNetCfgResult(_config->FindComponent(kCaptureComponent));
}

void NetCfgSession::ForEachBindingPath(const std::function<int(BindingPath&)>& visit) {
    CheckNetCfgResult(_config->ForEachBindingPath(visit));
}

void NetCfgSession::ForEachBindingInterface(BindingPath& path, const std::function<int(const GUID& lower)>& visit) {
    CheckNetCfgResult(path.ForEachBindingInterface(visit));
}

bool NdiscapConfig::GetCurrentValue() {
    CSLock hold(_lock);
    try {
        NetCfgSession session;
        HRESULT result = S_OK;
        session.ForEachBindingPath([&](BindingPath& path) {
            NetCfgSession::ForEachBindingInterface(path, [&](const GUID& lower) {
                if (std::memcmp(&lower, &_adapter, sizeof(GUID)) != 0) return 1;
                result = path.IsEnabled();
                return 0;
            });
            return 1;
        });
        return result == S_OK;
    } catch (...) {
        return false;
    }
}

bool NdiscapConfig::Edit(bool enable) {
    CV_TRACE(kConfigEditName, L"開始");
    CSLock hold(_lock);
    try {
        NetCfgSession session;
        session.ForEachBindingPath([&](BindingPath& path) {
            NetCfgSession::ForEachBindingInterface(path, [&](const GUID& lower) {
                if (std::memcmp(&lower, &_adapter, sizeof(GUID)) != 0) return 1;
                CheckNetCfgResult(path.Enable(enable));
                return 0;
            });
            return 1;
        });
        if (FAILED(session.Configuration().Apply())) return false;
        CV_TRACE(kConfigEditName, L"終了");
        return true;
    } catch (...) {
        CV_TRACE(kConfigEditName, L"失敗");
        return false;
    }
}

}  // namespace NDIS
