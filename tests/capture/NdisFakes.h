#pragma once
// Stand-ins for what the NDIS capture reaches outside the program: the
// service, the registry values, the network configuration and the trace
// session. All of them write what they are asked to do into one journal,
// so that a test can check the order of the calls.

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture/ndis/EventTracing.h"
#include "capture/ndis/NetworkConfiguration.h"
#include "capture/ndis/RegistryValues.h"
#include "capture/ndis/ServiceControl.h"
#include "foundation/ServiceSlot.h"
#include "foundation/Synchronization.h"

namespace TESTS {

class NdisJournal {
public:
    void Add(const std::string& entry) {
        SlimGuard hold(_lock);
        _entries.push_back(entry);
    }
    std::vector<std::string> Entries() {
        SlimGuard hold(_lock);
        return _entries;
    }
    void Clear() {
        SlimGuard hold(_lock);
        _entries.clear();
    }

private:
    SlimLock _lock;
    std::vector<std::string> _entries;
};

class FakeServiceControl : public NDIS::ServiceControl {
public:
    explicit FakeServiceControl(std::shared_ptr<NdisJournal> journal) : _journal(std::move(journal)) {}
    bool IsRunning(const std::wstring& name) override { return name == L"ndiscap" && running.load(); }
    void Start(const std::wstring&) override {
        _journal->Add("service start");
        running = true;
    }
    void Stop(const std::wstring&) override {
        _journal->Add("service stop");
        running = false;
    }
    std::atomic<bool> running{false};

private:
    std::shared_ptr<NdisJournal> _journal;
};

// Values by root, key and name; a value is a REG_DWORD or another type.
class FakeRegistry : public NDIS::RegistryValues {
public:
    explicit FakeRegistry(std::shared_ptr<NdisJournal> journal) : _journal(std::move(journal)) {}
    struct Value {
        DWORD type = REG_DWORD;
        DWORD number = 0;
    };

    LSTATUS OpenKey(HKEY, const std::wstring&) override { return failKeys ? ERROR_ACCESS_DENIED : ERROR_SUCCESS; }
    LSTATUS ReadDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD& type,
                      DWORD& value) override {
        if (failKeys) return ERROR_ACCESS_DENIED;
        SlimGuard hold(_lock);
        auto found = _values.find(Path(root, key, name));
        if (found == _values.end()) return ERROR_FILE_NOT_FOUND;
        type = found->second.type;
        if (type == REG_DWORD) value = found->second.number;
        return type == REG_DWORD ? ERROR_SUCCESS : ERROR_MORE_DATA;
    }
    LSTATUS WriteDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value) override {
        if (failKeys) return ERROR_ACCESS_DENIED;
        {
            SlimGuard hold(_lock);
            _values[Path(root, key, name)] = {REG_DWORD, value};
        }
        ++writes;
        const bool netTrace = key.find(L"NetTrace") != std::wstring::npos;
        _journal->Add(std::string(netTrace ? "NetTrace " : "NdisCap ") + Narrow(name) + "=" + std::to_string(value));
        return ERROR_SUCCESS;
    }

    void Set(HKEY root, const std::wstring& key, const std::wstring& name, Value value) {
        SlimGuard hold(_lock);
        _values[Path(root, key, name)] = value;
    }
    void Erase(HKEY root, const std::wstring& key, const std::wstring& name) {
        SlimGuard hold(_lock);
        _values.erase(Path(root, key, name));
    }
    // The number of a REG_DWORD value, or -1 when it is missing or another type.
    long long Get(HKEY root, const std::wstring& key, const std::wstring& name) {
        SlimGuard hold(_lock);
        auto found = _values.find(Path(root, key, name));
        return found == _values.end() || found->second.type != REG_DWORD ? -1 : found->second.number;
    }

    std::atomic<bool> failKeys{false};
    std::atomic<int> writes{0};

private:
    static std::wstring Path(HKEY root, const std::wstring& key, const std::wstring& name) {
        return (root == HKEY_LOCAL_MACHINE ? L"HKLM\\" : L"HKCU\\") + key + L"\\" + name;
    }
    static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

    SlimLock _lock;
    std::map<std::wstring, Value> _values;
    std::shared_ptr<NdisJournal> _journal;
};

// The capture filter's binding paths, each with the lower components of
// its interfaces, and what the sessions did with the write lock.
struct FakeBindings {
    struct Path {
        std::vector<GUID> lowers;
        bool enabled = true;
    };
    SlimLock lock;
    std::vector<Path> paths;
    bool componentFound = true;
    HRESULT lockResult = S_OK;  // S_FALSE: held by another program
    HRESULT applyResult = S_OK;
    std::atomic<int> sessions{0};   // configuration objects made
    std::atomic<int> locksHeld{0};  // acquired and not yet released
    std::atomic<int> initialized{0};
    std::atomic<int> applies{0};
    std::shared_ptr<NdisJournal> journal;
};

class FakeBindingPath : public NDIS::BindingPath {
public:
    FakeBindingPath(FakeBindings& bindings, size_t index) : _bindings(bindings), _index(index) {}
    HRESULT ForEachBindingInterface(const std::function<int(const GUID& lower)>& visit) override {
        std::vector<GUID> lowers;
        {
            SlimGuard hold(_bindings.lock);
            lowers = _bindings.paths[_index].lowers;
        }
        for (const GUID& lower : lowers)
            if (!visit(lower)) break;
        return S_OK;
    }
    HRESULT IsEnabled() override {
        SlimGuard hold(_bindings.lock);
        return _bindings.paths[_index].enabled ? S_OK : S_FALSE;
    }
    HRESULT Enable(bool enable) override {
        {
            SlimGuard hold(_bindings.lock);
            _bindings.paths[_index].enabled = enable;
        }
        if (_bindings.journal) _bindings.journal->Add(enable ? "binding enable" : "binding disable");
        return S_OK;
    }

private:
    FakeBindings& _bindings;
    size_t _index;
};

class FakeNetworkConfiguration : public NDIS::NetworkConfiguration {
public:
    explicit FakeNetworkConfiguration(std::shared_ptr<FakeBindings> bindings) : _bindings(std::move(bindings)) {}
    HRESULT AcquireWriteLock(DWORD, const wchar_t* client) override {
        if (std::wstring(client) != L"NdisCapPacket") return E_INVALIDARG;
        if (_bindings->lockResult != S_OK) return _bindings->lockResult;
        ++_bindings->locksHeld;
        return S_OK;
    }
    HRESULT ReleaseWriteLock() override {
        --_bindings->locksHeld;
        return S_OK;
    }
    HRESULT Initialize() override {
        ++_bindings->initialized;
        return S_OK;
    }
    HRESULT Uninitialize() override {
        --_bindings->initialized;
        return S_OK;
    }
    HRESULT FindComponent(const wchar_t* id) override {
        return _bindings->componentFound && std::wstring(id) == L"ms_ndiscap" ? S_OK : S_FALSE;
    }
    HRESULT ForEachBindingPath(const std::function<int(NDIS::BindingPath&)>& visit) override {
        size_t count = 0;
        {
            SlimGuard hold(_bindings->lock);
            count = _bindings->paths.size();
        }
        for (size_t i = 0; i < count; ++i) {
            FakeBindingPath path(*_bindings, i);
            if (!visit(path)) break;
        }
        return S_OK;
    }
    HRESULT Apply() override {
        ++_bindings->applies;
        return _bindings->applyResult;
    }

private:
    std::shared_ptr<FakeBindings> _bindings;
};

class FakeNetworkConfigurationFactory : public NDIS::NetworkConfigurationFactory {
public:
    explicit FakeNetworkConfigurationFactory(std::shared_ptr<FakeBindings> bindings) : _bindings(std::move(bindings)) {}
    HRESULT Create(std::unique_ptr<NDIS::NetworkConfiguration>& out) override {
        ++_bindings->sessions;
        out = std::make_unique<FakeNetworkConfiguration>(_bindings);
        return S_OK;
    }

private:
    std::shared_ptr<FakeBindings> _bindings;
};

// A trace session: StartTrace answers the queued results (then 0);
// ProcessTrace hands the posted events to the stream's sink on the trace
// thread until the session is stopped.
class FakeEventTracing : public NDIS::EventTracing {
public:
    explicit FakeEventTracing(std::shared_ptr<NdisJournal> journal) : _journal(std::move(journal)) {}

    ULONG StartTrace(TRACEHANDLE& handle, const wchar_t* name, EVENT_TRACE_PROPERTIES* properties) override {
        _journal->Add("session start");
        SlimGuard hold(_lock);
        startedNames.push_back(name);
        lastStart = *properties;
        ULONG result = 0;
        if (!startResults.empty()) {
            result = startResults.front();
            startResults.pop_front();
        }
        if (result == 0) {
            _active = true;
            handle = 0x1234;
        }
        return result;
    }
    ULONG ControlTrace(TRACEHANDLE handle, const wchar_t* name, EVENT_TRACE_PROPERTIES*, ULONG code) override {
        // Written before the session ends, so that its end comes after it.
        _journal->Add("session stop");
        {
            SlimGuard hold(_lock);
            if (code == EVENT_TRACE_CONTROL_STOP) {
                stopHandles.push_back(handle);
                stopNames.push_back(name ? name : L"");
                _active = false;
            }
        }
        _changed.WakeAll();
        return 0;
    }
    ULONG EnableProvider(TRACEHANDLE, const GUID& provider, UCHAR level) override {
        SlimGuard hold(_lock);
        enabledProvider = provider;
        enabledLevel = level;
        return enableResult;
    }
    TRACEHANDLE OpenTrace(const wchar_t*, const NDIS::FragmentSink* sink) override {
        if (beforeOpen) beforeOpen();
        SlimGuard hold(_lock);
        // A session stopped meanwhile cannot be opened.
        if (openFails || !_active) return static_cast<TRACEHANDLE>(~0ull);
        _sink = sink;
        return 0x5678;
    }
    ULONG ProcessTrace(TRACEHANDLE) override {
        SlimHold hold(_lock);
        _processing = true;
        _changed.WakeAll();
        while (_active) {
            if (!_events.empty()) {
                Event event = std::move(_events.front());
                _events.pop_front();
                event.fragment.bytes = event.bytes.data();
                event.fragment.size = static_cast<ULONG>(event.bytes.size());
                const NDIS::FragmentSink* sink = _sink;
                hold.unlock();
                if (sink && *sink) (*sink)(event.fragment);
                hold.lock();
                ++_delivered;
                _changed.WakeAll();
                continue;
            }
            _changed.Wait(hold, 100);
        }
        _processing = false;
        _sink = nullptr;
        hold.unlock();
        _journal->Add("process end");
        return 0;
    }
    ULONG CloseTrace(TRACEHANDLE) override { return 0; }

    // Queues one event for the running session.
    void Post(const GUID& activity, bool last, std::vector<BYTE> bytes, const GUID& provider,
              USHORT inType = 14) {
        Event event;
        event.fragment.provider = provider;
        event.fragment.activityId = activity;
        event.fragment.lastPiece = last;
        event.fragment.inType = inType;
        event.bytes = std::move(bytes);
        {
            SlimGuard hold(_lock);
            _events.push_back(std::move(event));
            ++_posted;
        }
        _changed.WakeAll();
    }
    // Waits until every posted event has gone to the sink.
    bool WaitDelivered(DWORD timeoutMs = 5000) {
        const ULONGLONG until = GetTickCount64() + timeoutMs;
        SlimHold hold(_lock);
        while (_delivered < _posted) {
            if (GetTickCount64() >= until) return false;
            _changed.Wait(hold, 50);
        }
        return true;
    }

    std::deque<ULONG> startResults;
    std::function<void()> beforeOpen;  // runs on the trace thread
    ULONG enableResult = 0;
    bool openFails = false;
    std::vector<std::wstring> startedNames;
    std::vector<TRACEHANDLE> stopHandles;
    std::vector<std::wstring> stopNames;
    EVENT_TRACE_PROPERTIES lastStart{};
    GUID enabledProvider{};
    UCHAR enabledLevel = 0;

private:
    struct Event {
        NDIS::TraceFragment fragment;
        std::vector<BYTE> bytes;
    };
    std::shared_ptr<NdisJournal> _journal;
    SlimLock _lock;
    SlimCondition _changed;
    bool _active = false;
    bool _processing = false;
    const NDIS::FragmentSink* _sink = nullptr;
    std::deque<Event> _events;
    size_t _posted = 0;
    size_t _delivered = 0;
};

// All four stand-ins in their slots for the test's life.
struct ScopedNdisFakes {
    std::shared_ptr<NdisJournal> journal = std::make_shared<NdisJournal>();
    std::shared_ptr<FakeServiceControl> services = std::make_shared<FakeServiceControl>(journal);
    std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>(journal);
    std::shared_ptr<FakeBindings> bindings = [this] {
        auto b = std::make_shared<FakeBindings>();
        b->journal = journal;
        return b;
    }();
    std::shared_ptr<FakeEventTracing> tracing = std::make_shared<FakeEventTracing>(journal);
    SYSTEM::ScopedSlot<NDIS::ServiceControlSlot> scopedServices{services};
    SYSTEM::ScopedSlot<NDIS::RegistryValuesSlot> scopedRegistry{registry};
    SYSTEM::ScopedSlot<NDIS::NetworkConfigurationSlot> scopedBindings{
        std::make_shared<FakeNetworkConfigurationFactory>(bindings)};
    SYSTEM::ScopedSlot<NDIS::EventTracingSlot> scopedTracing{tracing};
};

}  // namespace TESTS
