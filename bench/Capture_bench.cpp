// Packet capture: decoding full-size packets into records (columns and both
// dumps) beside xxd's hex dump of the same bytes, and the record filter with
// 50 conditions beside the default filter. Nothing is sent anywhere.
//
// scripts/bench.sh writes the packet bytes to CAPTURE_BENCH_BYTES and times
// `xxd -p` over them natively; its rate comes in CAPTURE_BENCH_XXD_BPS.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "capture/PacketDecoder.h"
#include "capture/PacketRecordFilter.h"

namespace {

constexpr size_t kPacket = 1024;

std::vector<BYTE> PacketBytes() {
    std::vector<BYTE> bytes;
    if (const char* file = std::getenv("CAPTURE_BENCH_BYTES")) {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (bytes.size() < kPacket) {
        std::mt19937 random(1);
        bytes.resize(32u << 20);
        for (auto& b : bytes) b = static_cast<BYTE>(random());
    }
    bytes.resize(bytes.size() / kPacket * kPacket);
    // Every packet an IPv4 TCP packet with a 20-byte header.
    for (size_t at = 0; at < bytes.size(); at += kPacket) {
        bytes[at] = 0x45;
        bytes[at + 6] = 0;
        bytes[at + 7] = 0;
        bytes[at + 9] = 6;
    }
    return bytes;
}

void Decoding() {
    const std::vector<BYTE> bytes = PacketBytes();
    const size_t packets = bytes.size() / kPacket;
    size_t chars = 0;
    BenchClock clock;
    for (size_t i = 0; i < packets; ++i) {
        PacketRecord record;
        CAPTURE::DecodeIPv4Packet(record, {bytes.data() + i * kPacket, kPacket});
        chars += record.hexDump.size() + record.textDump.size() + record.sourcePort.size();
    }
    const double seconds = clock.Seconds();
    const double bytesPerSecond = static_cast<double>(bytes.size()) / seconds;
    const double recordsPerSecond = static_cast<double>(packets) / seconds;
    std::printf("capture: decoding %zu packets of 1024 bytes (record, hex and text dump): %.1f MB/s, %.0f records/s "
                "(floor 81300: 1 GbE of full-size frames) [%zu chars]\n",
                packets, bytesPerSecond / 1e6, recordsPerSecond, chars);
    if (const char* xxd = std::getenv("CAPTURE_BENCH_XXD_BPS")) {
        const double xxdRate = std::atof(xxd);
        if (xxdRate > 0)
            std::printf("capture: xxd -p over the same bytes: %.1f MB/s; decoding / xxd = %.2f (floor 1)\n",
                        xxdRate / 1e6, bytesPerSecond / xxdRate);
    } else {
        std::printf("capture: xxd -p not measured (CAPTURE_BENCH_XXD_BPS not set)\n");
    }
}

std::vector<PacketRecord> SmallPackets(size_t count) {
    std::mt19937 random(7);
    std::vector<PacketRecord> records(count);
    std::vector<BYTE> b(64, 0);
    for (auto& r : records) {
        b[0] = 0x45;
        b[9] = random() % 4 == 0 ? 17 : 6;
        const BYTE nets[][2] = {{10, 0}, {192, 168}, {172, 16}, {8, 8}};
        const auto* s = nets[random() % 4];
        const auto* d = nets[random() % 4];
        b[12] = s[0], b[13] = s[1], b[14] = static_cast<BYTE>(random()), b[15] = static_cast<BYTE>(random());
        b[16] = d[0], b[17] = d[1], b[18] = static_cast<BYTE>(random()), b[19] = static_cast<BYTE>(random());
        for (int i = 20; i < 24; ++i) b[i] = static_cast<BYTE>(random());
        const size_t length = 40 + random() % 25;
        CAPTURE::DecodeIPv4Packet(r, {b.data(), length});
    }
    return records;
}

double FilterRate(const PacketCaptureSettings& settings, const std::vector<PacketRecord>& records, size_t& passed) {
    const PacketRecordFilter filter(settings);
    const int rounds = 200;
    passed = 0;
    BenchClock clock;
    for (int round = 0; round < rounds; ++round)
        for (const auto& r : records) passed += filter.Passes(r) ? 1 : 0;
    return static_cast<double>(records.size()) * rounds / clock.Seconds();
}

void Filtering() {
    const auto records = SmallPackets(8192);
    PacketCaptureConfig defaults;
    defaults.CopyConditions();

    // 10 conditions per item.
    const std::vector<std::wstring> texts = {
        L"0,srcip,10.0.0.0/8", L"0,srcip,192.168.0.0/16", L"0,srcip,172.16.0.0/12", L"1,srcip,10.0.0.1",
        L"1,srcip,10.1.0.0/16", L"1,srcip,192.168.1.0/24", L"1,srcip,192.168.2.1-192.168.2.99", L"1,srcip,10.9.9.9",
        L"1,srcip,172.16.5.0/24", L"1,srcip,10.200.0.0/16",
        L"0,dstip,10.0.0.0/8", L"0,dstip,192.168.0.0/16", L"0,dstip,8.8.0.0/16", L"1,dstip,10.0.0.2",
        L"1,dstip,10.2.0.0/16", L"1,dstip,192.168.3.0/24", L"1,dstip,192.168.4.1-192.168.4.200", L"1,dstip,8.8.4.4",
        L"1,dstip,10.100.0.0/16", L"1,dstip,10.201.0.0/16",
        L"1,srcport,0-9", L"1,srcport,135-139", L"1,srcport,445", L"1,srcport,1900", L"1,srcport,3389",
        L"1,srcport,5353", L"1,srcport,5355", L"1,srcport,7000-7100", L"1,srcport,8000-8100", L"1,srcport,65000-65535",
        L"1,dstport,0-9", L"1,dstport,135-139", L"1,dstport,445", L"1,dstport,1900", L"1,dstport,3389",
        L"1,dstport,5353", L"1,dstport,5355", L"1,dstport,7000-7100", L"1,dstport,8000-8100", L"1,dstport,65000-65535",
        L"0,len,20-1500", L"1,len,41", L"1,len,43", L"1,len,45", L"1,len,47", L"1,len,49", L"1,len,51", L"1,len,53",
        L"1,len,55", L"1,len,57",
    };
    PacketCaptureConfig fifty;
    auto conditions = PacketFilterT<AF_INET>::FromText(texts);
    if (conditions.size() != 50 || !fifty.filter4.Apply(conditions)) {
        std::printf("capture: the 50 conditions did not apply (%zu read)\n", conditions.size());
        return;
    }
    fifty.CopyConditions();
    size_t passedDefault = 0, passedFifty = 0;
    const double rateDefault = FilterRate(defaults.settings, records, passedDefault);
    const double rateFifty = FilterRate(fifty.settings, records, passedFifty);
    std::printf("capture: filtering 64-byte records, default filter: %.0f records/s (%.0f%% pass)\n", rateDefault,
                100.0 * static_cast<double>(passedDefault) / (static_cast<double>(records.size()) * 200));
    std::printf("capture: filtering 64-byte records, 50 conditions: %.0f records/s (%.0f%% pass); %.0f%% of the "
                "default's rate (floor 50%%), floor 1488000 records/s (1 GbE of 64-byte frames)\n",
                rateFifty, 100.0 * static_cast<double>(passedFifty) / (static_cast<double>(records.size()) * 200),
                100.0 * rateFifty / rateDefault);
}

}  // namespace

int main() {
    Decoding();
    Filtering();
    return 0;
}
