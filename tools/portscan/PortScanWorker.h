#pragma once
// One port scan job: probes one port of one host over TCP, UDP or both and
// hands the outcome to whoever started the scan.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <ws2ipdef.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ServiceSlot.h"
#include "foundation/Worker.h"

// The outcome of one job. Results: 1 open, 0 closed, 2 not probed (the
// protocol was off, or its probe could not run).
struct PortScanResult {
    int hostIndex = 0;
    int portIndex = 0;
    int tcp = 2;
    int udp = 2;
};

namespace PORTSCAN {

enum PROBE_RESULT { PROBE_CLOSED = 0, PROBE_OPEN = 1, PROBE_NOT_PROBED = 2 };

// "○" open, "×" closed, "－" anything else.
const wchar_t* MarkText(int result);

// The lists every job of a run reads; shared, never copied per job.
struct ScanTargets {
    std::vector<SOCKADDR_INET> addresses;
    std::vector<unsigned> ports;
};

// The receive of the UDP probe, replaceable for tests: returns what
// recvfrom returns and puts the socket error of a failed receive into
// `error`.
struct UdpReceiveSeam;
int PlatformUdpReceive(SOCKET s, char* buffer, int size, SOCKADDR_INET* from, int* fromLength, int& error);
using UdpReceiveSlot = SYSTEM::Slot<
    SYSTEM::FunctionSeam<UdpReceiveSeam, int(SOCKET, char*, int, SOCKADDR_INET*, int*, int&), &PlatformUdpReceive>>;

}  // namespace PORTSCAN

namespace WORKER {

class PortScanWorker : public Worker_Base {
public:
    // Called on the pool thread with the finished record; returns once the
    // result has been taken over (the window stored and listed it).
    using Report = std::function<void(const PortScanResult&)>;

    PortScanWorker(Report report, int portIndex, int hostIndex, std::shared_ptr<const PORTSCAN::ScanTargets> targets,
                   bool tcp, bool udp, unsigned timeoutMs);

    void exec() override;
    // A job still queued is done at once and never runs; a running probe
    // ends within its time-outs.
    void Cancel() override;

    const PortScanResult& Result() const { return _result; }
    bool Failed() const { return _error; }

    // One probe each; the caller has started the socket layer.
    static int ProbeTcp(const SOCKADDR_INET& target, unsigned timeoutMs, bool& failed);
    static int ProbeUdp(const SOCKADDR_INET& target, unsigned timeoutMs, bool& failed);

private:
    bool _error = false;
    std::atomic<bool> _cancelRequested{false};
    Report _report;
    PortScanResult _result;
    std::shared_ptr<const PORTSCAN::ScanTargets> _targets;
    bool _tcp;
    bool _udp;
    unsigned _timeout;
};

}  // namespace WORKER
