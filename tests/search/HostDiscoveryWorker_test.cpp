#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeAdapterSource.h"
#include "FakeDiscovery.h"
#include "foundation/FDHelper.h"
#include "search/PropertyText.h"
#include "search/workers/HostDiscoveryWorker.h"

namespace {

using TESTS::PropValue;

const wchar_t kSsdp[] = L"Provider\\Microsoft.Networking.SSDP";
const wchar_t kWsd[] = L"Provider\\Microsoft.Networking.WSD";
const wchar_t kNetbios[] = L"Provider\\Microsoft.Networking.Netbios";

TESTS::PropList Computer(const wchar_t* address, const wchar_t* nameAndGroup) {
    return {{SEARCH::kPnpxIpAddress, PropValue::Text(address)},
            {SEARCH::kPnpxPhysicalAddress, PropValue::Bytes({0x00, 0x15, 0x5d, 0x01, 0x02, 0x03})},
            {SEARCH::kPnpxDeviceCategory, PropValue::Text(L"Computers")},
            {SEARCH::kPnpxDomainName, PropValue::Text(L"ignored for computers")},
            {SEARCH::kComputerNameAndGroup, PropValue::Text(nameAndGroup)}};
}

TESTS::PropList Device(const wchar_t* address, std::vector<BYTE> mac, const wchar_t* domain) {
    return {{SEARCH::kPnpxIpAddress, PropValue::Text(address)},
            {SEARCH::kPnpxPhysicalAddress, PropValue::Bytes(std::move(mac))},
            {SEARCH::kPnpxDeviceCategory, PropValue::Texts({L"Printers", L"Scanners"})},
            {SEARCH::kPnpxDomainName, PropValue::Text(domain)},
            {SEARCH::kComputerNameAndGroup, PropValue::Text(L"NOTUSED/x:y")}};
}

// What the worker reported, as the workgroup search reads it.
struct Reports {
    std::mutex lock;
    std::vector<std::vector<std::wstring>> hosts;  // ipv4, ipv6, mac, host, domain, computer
    int dropped = 0;
    std::atomic<int> timeouts{0}, completions{0};

    WORKER::HostDiscoveryWorker Worker(uint32_t timeoutMs) {
        return WORKER::HostDiscoveryWorker(
            [this](IPropertyStore* store) {
                auto host = HostFromPropertyStore(store);
                std::lock_guard<std::mutex> guard(lock);
                if (!host) {
                    ++dropped;
                    return;
                }
                hosts.push_back({host->ipv4, host->ipv6, host->mac, host->host, host->domain,
                                 host->is_computer ? L"computer" : L"device"});
            },
            [this] { ++timeouts; }, [this] { ++completions; }, timeoutMs);
    }
    std::vector<std::vector<std::wstring>> Sorted() {
        std::lock_guard<std::mutex> guard(lock);
        auto out = hosts;
        std::sort(out.begin(), out.end());
        return out;
    }
};

struct Discovery : testing::Test {
    std::shared_ptr<TESTS::FakeDiscoveryApi> fake = std::make_shared<TESTS::FakeDiscoveryApi>();
    TESTS::ScopedDiscoveryApi scoped{fake};
    std::shared_ptr<TESTS::FakeAdapterSource> adapters = std::make_shared<TESTS::FakeAdapterSource>();
    TESTS::ScopedAdapterSource scopedAdapters{adapters};
    Reports reports;

    void SetUp() override { adapters->adapters = {TESTS::Adapter({L"192.0.2.99", L"2001:db8::99"})}; }
};

}  // namespace

TEST_F(Discovery, DevicesOfEveryProviderBecomeHostRecords) {
    fake->categories[kSsdp].devices = {Computer(L"192.0.2.10", L"PC10/Full Name:WORKGROUP:X"),
                                       Computer(L"192.0.2.11", L"NOSLASH:GROUP")};
    fake->categories[kWsd].devices = {Device(L"fe80::1:2%12", {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}, L"OFFICE"),
                                      Device(L"192.0.2.99", {1, 2, 3, 4, 5, 6}, L"LOCAL"),
                                      Device(L"2001:db8::99%3", {1, 2, 3, 4, 5, 7}, L"LOCAL6")};
    fake->categories[kNetbios].devices = {Device(L"not an address", {1, 2, 3, 4, 5, 8}, L"BAD"),
                                          Device(L"192.0.2.12", {1, 2, 3, 4, 5}, L"SHORTMAC"),
                                          Device(L"", {1, 2, 3, 4, 5, 9}, L"NOADDR")};
    auto worker = reports.Worker(10000);
    worker.exec();
    EXPECT_TRUE(worker.IsDone());
    EXPECT_EQ(reports.Sorted(), (std::vector<std::vector<std::wstring>>{
                                    {L"", L"", L"01-02-03-04-05-09", L"", L"NOADDR", L"device"},
                                    {L"", L"fe80::1:2", L"AA-BB-CC-DD-EE-FF", L"", L"OFFICE", L"device"},
                                    {L"192.0.2.10", L"", L"00-15-5D-01-02-03", L"PC10", L"WORKGROUP:X", L"computer"},
                                    {L"192.0.2.11", L"", L"00-15-5D-01-02-03", L"", L"", L"computer"},
                                    {L"192.0.2.12", L"", L"", L"", L"SHORTMAC", L"device"},
                                }));
    EXPECT_EQ(reports.dropped, 3);  // a local IPv4, a local IPv6 and a text that is no address
    EXPECT_EQ(reports.completions.load(), 3);
    EXPECT_EQ(reports.timeouts.load(), 0);
    EXPECT_EQ(fake->stopped.load(), 3);
    EXPECT_EQ(fake->running.load(), 0);
}

TEST_F(Discovery, ProviderWithoutCompletionTimesOutOnceAndKeepsItsDevices) {
    fake->categories[kWsd].devices = {Device(L"192.0.2.20", {1, 2, 3, 4, 5, 6}, L"G")};
    fake->categories[kWsd].completes = false;
    fake->categories[kSsdp].createError = REGDB_E_CLASSNOTREG;  // no hosts, no time-out
    fake->categories[kNetbios].startError = E_FAIL;
    auto worker = reports.Worker(300);
    const DWORD started = GetTickCount();
    worker.exec();
    EXPECT_GE(GetTickCount() - started, 250u);
    EXPECT_EQ(reports.timeouts.load(), 1);
    EXPECT_EQ(reports.completions.load(), 0);
    EXPECT_EQ(reports.Sorted().size(), 1u);
    EXPECT_EQ(fake->running.load(), 0);
}

TEST_F(Discovery, CancelEndsTheWaitForProviders) {
    for (const wchar_t* c : {kSsdp, kWsd, kNetbios}) fake->categories[c].completes = false;
    auto worker = reports.Worker(120000);
    std::thread runner([&] { worker.exec(); });
    while (fake->running.load() < 1) Sleep(5);
    worker.Cancel();
    EXPECT_EQ(worker.Wait(10000), WAIT_OBJECT_0);
    runner.join();
    EXPECT_EQ(fake->running.load(), 0);
}

TEST_F(Discovery, CancelledBeforeItRunsQueriesNothing) {
    auto worker = reports.Worker(1000);
    worker.Cancel();
    worker.exec();
    EXPECT_TRUE(worker.IsDone());
    EXPECT_EQ(fake->created, 0u);
}

TEST(DiscoveryPlatform, WithoutFunctionDiscoveryTheWorkerEndsEmpty) {
    // Function Discovery is not registered on every system: each provider is
    // skipped, nothing is reported and the worker still ends.
    TESTS::ScopedDiscoveryApi platform{std::make_shared<WORKER::PlatformDiscoveryApi>()};
    std::atomic<int> calls{0};
    WORKER::HostDiscoveryWorker worker([&](IPropertyStore*) { ++calls; }, [&] { ++calls; }, [&] { ++calls; }, 200);
    std::thread runner([&] { worker.exec(); });
    EXPECT_EQ(worker.Wait(30000), WAIT_OBJECT_0);
    runner.join();
    EXPECT_EQ(calls.load(), 0);
}

namespace {

struct SinkCalls {
    int updates = 0;
    std::vector<std::wstring> errors, events;
    SYSTEM::CMyFDHelper* Make() {
        return new SYSTEM::CMyFDHelper([this](IPropertyStore* s) { updates += s ? 1 : 100; },
                                       [this](const std::wstring& t) { errors.push_back(t); },
                                       [this](const std::wstring& t) { events.push_back(t); });
    }
};

}  // namespace

TEST(FDHelper, PassesOnAddedDevicesErrorsAndCompletion) {
    SinkCalls calls;
    SYSTEM::CMyFDHelper* sink = calls.Make();
    ASSERT_TRUE(sink->IsReady());
    auto* instance = new TESTS::FakeFunctionInstance({});
    EXPECT_EQ(sink->OnUpdate(SYSTEM::FD::QUA_ADD, 0, instance), S_OK);
    EXPECT_EQ(sink->OnUpdate(SYSTEM::FD::QUA_REMOVE, 0, instance), S_OK);
    EXPECT_EQ(sink->OnUpdate(SYSTEM::FD::QUA_CHANGE, 0, instance), S_OK);
    EXPECT_EQ(sink->OnUpdate(SYSTEM::FD::QUA_ADD, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(instance->opened.load(), 3);
    EXPECT_EQ(calls.updates, 1);
    instance->Release();

    EXPECT_EQ(sink->OnError(E_FAIL, 0, nullptr), S_OK);
    EXPECT_EQ(sink->OnError(static_cast<HRESULT>(0x80070005), 0, L"WSD"), S_OK);
    EXPECT_EQ(calls.errors, std::vector<std::wstring>{L"WSD encountered 0x80070005."});

    EXPECT_EQ(sink->OnEvent(1001, 0, L"WSD"), S_OK);
    EXPECT_TRUE(calls.events.empty());
    EXPECT_NE(WaitForSingleObject(sink->CompletionEvent(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(sink->OnEvent(1000, 0, L"WSD"), S_OK);
    EXPECT_EQ(calls.events, std::vector<std::wstring>{L"SearchComplete WSD."});
    EXPECT_EQ(WaitForSingleObject(sink->CompletionEvent(), 0), WAIT_OBJECT_0);
    EXPECT_NE(WaitForSingleObject(sink->CompletionEvent(), 0), WAIT_OBJECT_0);  // auto-reset
    sink->Release();
}

TEST(FDHelper, AnswersOnlyItsOwnInterfaces) {
    SinkCalls calls;
    SYSTEM::CMyFDHelper* sink = calls.Make();
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(sink->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(sink->QueryInterface(SYSTEM::FD::IID_IFunctionDiscoveryNotification, &out), S_OK);
    EXPECT_EQ(out, static_cast<SYSTEM::FD::IFunctionDiscoveryNotification*>(sink));
    EXPECT_EQ(sink->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(sink->Release(), 2u);
    EXPECT_EQ(sink->Release(), 1u);
    EXPECT_EQ(sink->Release(), 0u);
}
