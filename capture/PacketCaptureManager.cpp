#include "capture/PacketCaptureManager.h"

#include "capture/CaptureStateMonitor.h"
#include "capture/PacketRecordFilter.h"
#include "foundation/CommandRunner.h"
#include "foundation/ScopeExit.h"
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "net/AdapterList.h"

namespace {

constexpr wchar_t kDoTraceName[] = L"PacketCaptureManager::DoTrace";

}  // namespace

PacketCaptureManager::~PacketCaptureManager() { Stop(); }

PacketCaptureStream* PacketCaptureManager::CurrentStream() {
    SlimGuard hold(_streamLock);
    return _stream;
}

PacketCaptureStream* PacketCaptureManager::_take_stream() {
    SlimGuard hold(_streamLock);
    return std::exchange(_stream, nullptr);
}

void PacketCaptureManager::RefuseIfRunning() const {
    if (_running.load()) throw std::wstring(CAPTURE::kAlreadyCapturing);
}

IP::AdapterInfo PacketCaptureManager::ChooseAdapter(PacketCaptureConfig& config) const {
    PacketCaptureSettings& settings = config.settings;
    std::vector<IP::AdapterInfo> present;
    if (!IP::AdapterList::Read(settings.ipVersion == 0 ? AF_INET : AF_INET6, present) || present.empty())
        throw std::wstring(CAPTURE::kNoAdapter);
    for (const auto& adapter : settings.adapters) {
        if (adapter.friendlyName != settings.nicName) continue;
        const std::wstring address = adapter.addressText.substr(0, kNicAddressLength);
        settings.nicAddress = address.substr(0, address.find(L'%'));
        config.CopyConditions();
        return adapter;
    }
    // The chosen adapter has gone since the settings were loaded.
    throw std::wstring(CAPTURE::kNoAdapter);
}

void PacketCaptureManager::StartCapture(PacketCaptureConfig& config, CAPTURE::CaptureSink& sink,
                                        const std::function<void()>& beforeLoad,
                                        const std::function<void()>& beforeThread) {
    RefuseIfRunning();
    if (beforeLoad) beforeLoad();
    config.LoadSettings();
    const IP::AdapterInfo adapter = ChooseAdapter(config);
    if (beforeThread) beforeThread();
    Start(adapter, config.settings, sink);
}

void PacketCaptureManager::Start(const IP::AdapterInfo& adapter, const PacketCaptureSettings& settings,
                                 CAPTURE::CaptureSink& sink) {
    RefuseIfRunning();
    // A thread of an earlier capture that ended by itself.
    if (_thread && _thread->joinable()) _thread->join();
    _running.exchange(true);
    try {
        _thread = std::make_unique<std::thread>(&PacketCaptureManager::_do_trace, this, adapter, settings, &sink);
    } catch (...) {
        _running.exchange(false);
        throw;
    }
}

void PacketCaptureManager::Stop() {
    _running.exchange(false);
    if (PacketCaptureStream* stream = CurrentStream()) stream->Stop();
    if (_thread && _thread->joinable()) _thread->join();
    _thread.reset();
    if (_take_stream()) ReleasePacketCaptureStream();
}

void PacketCaptureManager::_do_trace(IP::AdapterInfo adapter, PacketCaptureSettings settings,
                                     CAPTURE::CaptureSink* sink) {
    try {
        if (_take_stream()) ReleasePacketCaptureStream();
        const int method = settings.ipVersion == 1 ? settings.captureMethod : 0;
        PacketCaptureStream* stream = CreatePacketCaptureStream(settings.ipVersion, method, adapter);
        {
            SlimGuard hold(_streamLock);
            _stream = stream;
        }
        // Falls when the loop ends, however it ends. After a failure the
        // running flag holds until the error box (after this join) has
        // been answered, so the monitor watches this flag as well.
        std::atomic<bool> looping{true};
        std::thread monitor;
        SYSTEM::ScopeExit joinMonitor([&monitor, &looping] {
            looping.exchange(false);
            if (monitor.joinable()) monitor.join();
        });
        if (method != 0) {
            const int answer = CAPTURE::AskWhileRunning(_running, *sink, CAPTURE::kNdisQuestion,
                                                        MB_YESNO | MB_ICONEXCLAMATION);
            if (answer == IDYES) {
                if (stream->CheckState()) stream->ForceStop();
                stream->Start();
                monitor = std::thread(&CAPTURE::CaptureStateMonitor, std::cref(_running), std::cref(looping),
                                      std::ref(*stream), std::ref(*sink), monitorPeriodMs);
            } else if (answer == IDNO) {
                // The window's stop command clears the flag before it joins.
                sink->PostStopRequest();
                while (_running.load()) Sleep(10);
            } else {
                // Stopped while asking, or nobody could be asked: nothing starts.
                _running.exchange(false);
            }
        } else {
            stream->Start();
        }
        _capture(*stream, settings, *sink);
    } catch (...) {
        std::wstring text;
        try {
            throw;
        } catch (const std::wstring& raised) {
            text = raised;
        } catch (const wchar_t* raised) {
            text = raised ? raised : L"";
        } catch (const std::exception& raised) {
            text = STRING::FromAnsi(raised.what());
        } catch (...) {
            text = L"例外発生";
        }
        CV_TRACE(kDoTraceName, text);
        CAPTURE::AskWhileRunning(_running, *sink, text, MB_OK | MB_ICONERROR);
        // Ends as after a stop; the window's end handler gives the stream back.
        _running.exchange(false);
    }
    sink->PostEnded();
}

void PacketCaptureManager::_capture(PacketCaptureStream& stream, const PacketCaptureSettings& settings,
                                    CAPTURE::CaptureSink& sink) {
    const PacketRecordFilter filter(settings);
    int failures = 0;
    while (_running.load()) {
        auto record = std::make_unique<PacketRecord>();
        if (!stream.Receive(*record)) {
            const int error = stream.ReceiveError();
            if (error == 0) {
                failures = 0;
                continue;
            }
            // A stop ends the receive with an error of its own.
            if (!_running.load()) break;
            if (++failures >= CAPTURE::kReceiveFailureLimit) throw SYSTEM::SystemErrorText(static_cast<DWORD>(error));
            Sleep(CAPTURE::kReceiveFailurePauseMs);
            continue;
        }
        failures = 0;
        if (!filter.Passes(*record)) continue;
        Sleep(recordPauseMs);
        // A record the window did not take is freed here.
        sink.PostRecord(record);
    }
}
