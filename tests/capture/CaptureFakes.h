#pragma once
// Stand-ins for the capture tests: a stream that replays recorded packets
// through the decoders, and a sink that keeps what the capture hands to the
// window.

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureSink.h"
#include "capture/PacketCaptureStream.h"
#include "capture/PacketDecoder.h"
#include "foundation/Synchronization.h"

namespace TESTS {

// What happened to replay streams, readable after they are gone.
struct ReplayLog {
    std::atomic<int> made{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> forceStops{0};
    std::atomic<int> checks{0};
    std::atomic<int> delivered{0};  // packets handed out by Receive
    std::atomic<int> receives{0};   // calls of Receive
};

class ReplayStream : public PacketCaptureStream {
public:
    enum Decoder { IPv4, IPv6Raw };

    ReplayStream(std::vector<std::vector<BYTE>> packets, Decoder decoder, std::shared_ptr<ReplayLog> log)
        : _packets(std::move(packets)), _decoder(decoder), _log(std::move(log)) {
        ++_log->made;
    }
    ~ReplayStream() override { ++_log->destroyed; }

    bool Receive(PacketRecord& record) override {
        const int n = ++_log->receives;
        _error = receiveError ? receiveError(n) : 0;
        if (_error != 0) return false;  // fails at once
        std::vector<BYTE> packet;
        bool have = false;
        {
            SlimGuard hold(_lock);
            if (_started && !_stopped && _next < _packets.size()) {
                packet = _packets[_next++];
                have = true;
            }
        }
        if (!have) {
            // A receive that times out; the raw socket's wait is not cut
            // short by a stop either.
            Sleep(idleMs);
            return false;
        }
        OnPacket(record, packet.data(), static_cast<UINT32>(packet.size()));
        ++_log->delivered;
        return true;
    }
    int ReceiveError() const override { return _error; }
    bool CheckState() override {
        const int n = ++_log->checks;
        return checkState ? checkState(n) : true;
    }
    void Start() override {
        ++_log->starts;
        if (!startError.empty()) throw startError;
        SlimGuard hold(_lock);
        _started = true;
    }
    void Stop() override {
        ++_log->stops;
        SlimGuard hold(_lock);
        _stopped = true;
    }
    void ForceStop() override { ++_log->forceStops; }
    void OnPacket(PacketRecord& record, const BYTE* bytes, UINT32 count) override {
        if (_decoder == IPv4)
            CAPTURE::DecodeIPv4Packet(record, {bytes, count});
        else
            CAPTURE::DecodeIPv6RawPacket(record, {bytes, count});
    }

    DWORD idleMs = 20;
    std::wstring startError;
    std::function<bool(int check)> checkState;
    // The error of the receive of that number (from 1); 0 receives.
    std::function<int(int receive)> receiveError;

private:
    SlimLock _lock;
    std::vector<std::vector<BYTE>> _packets;
    size_t _next = 0;
    bool _started = false;
    bool _stopped = false;
    int _error = 0;
    Decoder _decoder;
    std::shared_ptr<ReplayLog> _log;
};

// One box as the window would have shown it.
struct ShownBox {
    std::wstring text;
    std::wstring caption;
    UINT type;
};

class TestSink : public CAPTURE::CaptureSink {
public:
    bool PostRecord(std::unique_ptr<PacketRecord>& record) override {
        SlimGuard hold(_lock);
        if (refuseRecords) return false;
        records.push_back(*record);
        record.reset();
        return true;
    }
    void PostEnded() override {
        ++ended;
        endedFlag.Set();
    }
    void PostStopRequest() override {
        ++stopRequests;
        stopFlag.Set();
    }
    bool PostBox(const std::shared_ptr<CAPTURE::CaptureBox>& box) override {
        if (refuseBoxes) return false;
        {
            SlimGuard hold(_lock);
            boxes.push_back({box->text, box->caption, box->type});
            if (!answer) openBoxes.push_back(box);
        }
        boxFlag.Set();
        if (answer) box->answer.Set(answer);
        return true;
    }

    std::vector<PacketRecord> Records() {
        SlimGuard hold(_lock);
        return records;
    }
    std::vector<ShownBox> Boxes() {
        SlimGuard hold(_lock);
        return boxes;
    }

    // The answer the user gives; 0 leaves every box open.
    LONG answer = IDOK;
    bool refuseRecords = false;
    bool refuseBoxes = false;  // as a window that is gone
    std::atomic<int> ended{0};
    std::atomic<int> stopRequests{0};
    SYSTEM::WaitFlag endedFlag;
    SYSTEM::WaitFlag stopFlag;
    SYSTEM::WaitFlag boxFlag;
    std::vector<std::shared_ptr<CAPTURE::CaptureBox>> openBoxes;

private:
    SlimLock _lock;
    std::vector<PacketRecord> records;
    std::vector<ShownBox> boxes;
};

// The factory makes replay streams of these packets while it lives.
class ScopedReplay {
public:
    explicit ScopedReplay(std::vector<std::vector<BYTE>> packets, ReplayStream::Decoder decoder = ReplayStream::IPv4,
                          std::function<void(ReplayStream&)> setup = {})
        : log(std::make_shared<ReplayLog>()),
          _scoped([packets, decoder, setup, log = log](int, int, const IP::AdapterInfo&) {
              auto stream = std::make_unique<ReplayStream>(packets, decoder, log);
              if (setup) setup(*stream);
              return std::unique_ptr<PacketCaptureStream>(std::move(stream));
          }) {}
    std::shared_ptr<ReplayLog> log;

private:
    SYSTEM::ScopedSlot<PacketStreamMakerSlot> _scoped;
};

}  // namespace TESTS
