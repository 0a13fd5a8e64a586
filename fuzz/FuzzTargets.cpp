#include "FuzzTargets.h"

#include <windows.h>

#include <array>
#include <memory>

#include "app/LogmodeSettings.h"
#include "app/TaskManager.h"
#include "capture/PacketDecoder.h"
#include "capture/PacketFilter.h"
#include "capture/PacketRecord.h"
#include "foundation/StringUtil.h"
#include "net/AddrRange.h"
#include "net/IPAddrConverter.h"
#include "results/ResultColumns.h"
#include "results/ResultListView.h"
#include "results/ResultListWorkers.h"
#include "results/ResultLogFile.h"
#include "results/ResultSchema.h"
#include "results/SearchResultList.h"
#include "settings/CheckIniFile.h"
#include "settings/IniFile.h"
#include "settings/ValueTree.h"
#include "tools/cmd/CmdHistoryFile.h"
#include "tools/cmd/CmdTables.h"
#include "tools/cmd/Iso2022Jp.h"
#include "tools/cmd/WhoisWorker.h"
#include "tools/portscan/HostListFile.h"
#include "tools/portscan/PortList.h"
#include "tools/portscan/ServicesList.h"

namespace FUZZ {
namespace {

std::wstring g_work;

// The input as a file of the work folder, as the readers take it.
std::wstring InputFile(std::string_view input, const wchar_t* name) {
    const std::wstring path = g_work + L"\\" + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    DWORD written = 0;
    WriteFile(file, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

// Text the program reads from the settings file or an edit box: the input's
// bytes in the ANSI code page (NUL bytes included).
std::wstring AnsiText(std::string_view input) {
    if (input.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, input.data(), static_cast<int>(input.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, input.data(), static_cast<int>(input.size()), text.data(), n);
    return text;
}

std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(L'\n', start);
        std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::wstring::npos) return lines;
        start = end + 1;
    }
}

void NoPrepare(const std::wstring&) {}

// Address texts: every line through the converter in its three pad modes
// and through the range parser of both families.
void RunAddresses(std::string_view input, size_t index) {
    for (const auto& line : Lines(AnsiText(input))) {
        IP::IPAddr addr(line, static_cast<int>(index % 3));
        if (addr.IsValid()) {
            (void)addr.ToPaddedText(1);
            (void)addr.ToPaddedText(2);
            if (addr.GetFamily() == AF_INET) {
                (void)addr.ToDecimalText();
                (void)addr.ToHexText(true);
                (void)addr.ToBinaryText(true);
            } else {
                (void)addr.ToIPv6DecimalText(true);
                (void)addr.ToIPv6HexText(true);
                (void)addr.ToIPv6BinaryText(true);
            }
        }
        std::vector<SOCKADDR_INET> range;
        IP::ParseAddrRange(AF_INET, line, range);
        range.clear();
        IP::ParseAddrRange(AF_INET6, line, range);
    }
}

void RunPorts(std::string_view input, size_t) {
    std::vector<int> ports;
    if (ParsePortRange(AnsiText(input), ports) == PORTLIST_OK) {
        std::wstring text;
        PortsToText(ports, text);
    }
}

template <unsigned short Family>
void RunFilterOf(const std::vector<std::wstring>& lines) {
    auto conditions = PacketFilterT<Family>::FromText(lines);
    (void)PacketFilterT<Family>::ToText(conditions);
    PacketFilterT<Family> filter;
    if (!filter.Apply(conditions)) filter.Reset();
}

// The condition lines of a capture filter, as the settings file holds them.
void RunFilter(std::string_view input, size_t index) {
    const auto lines = Lines(AnsiText(input));
    if (index % 2) RunFilterOf<AF_INET6>(lines);
    else RunFilterOf<AF_INET>(lines);
}

// The settings file as the program checks it at start: a copy in the work
// folder is checked and repaired (replaced).
void PrepareSettings(const std::wstring& folder) { SetIniFilePath(folder + L"\\corvale5.ini"); }

void RunSettings(std::string_view input, size_t) {
    InputFile(input, L"corvale5.ini");
    IniFile ini;
    std::wstring message;
    (void)SYSTEM::CheckIniFile(ini, message);
    (void)ini.ReadString(SETTINGKEY::PassWord);
    (void)ini.GetPassword();
}

void RunValueTree(std::string_view input, size_t) { (void)LoadIniAsObjectVar(InputFile(input, L"tree.ini")); }

class NullView : public RESULTLIST::ResultListView {
public:
    void PostCell(int, int, const std::wstring&, bool) override {}
    void SetColumns(const std::vector<std::pair<std::wstring, int>>&) override {}
    void ShowRows(const std::vector<RESULTLIST::PageRow>&, int) override {}
    void Clear() override {}
    int SelectedLParam() override { return -1; }
};

void PrepareStore(const std::wstring&) { RESULTLIST::CreateResultSchema(); }

struct ListSetting {
    const char* delimiter;
    const char* quote;
    bool collapse;
};
// Every delimiter and quote the file dialogs offer, with and without
// collapsing repeated delimiters.
const ListSetting kListSettings[] = {
    {"\t", "", false}, {",", "", false},   {";", "", false},   {" ", "", true},
    {"\t", "\"", false}, {",", "\"", true}, {";", "'", false}, {" ", "'", true},
};

void RunResultList(std::string_view input, size_t index) {
    const ListSetting& setting = kListSettings[index % std::size(kListSettings)];
    const std::wstring path = InputFile(input, L"list.txt");
    NullView view;
    RESULTLIST::SearchResultList list(&view, 30);
    RESULTLIST::ResultListOptions options;
    options.delimiters = {setting.delimiter};
    options.quote = setting.quote;
    options.collapse = setting.collapse;
    int sortColumn = -1;
    bool ok = false;
    options.finished = [&](WORKER::ResultListFileWorker& worker) {
        ok = worker.Succeeded();
        if (auto* load = dynamic_cast<WORKER::ResultLoadWorker*>(&worker)) sortColumn = load->SortColumn();
    };
    if (!RESULTLIST::LoadResultList(&list, options, path)) return;
    RESULTLIST::WaitFileWorkers();
    if (ok) {
        list.SortBy(sortColumn);
        list.ShowPage(0);
    }
}

void RunLog(std::string_view input, size_t index) {
    const ListSetting& setting = kListSettings[index % std::size(kListSettings)];
    const std::wstring path = InputFile(input, L"run.log");
    NullView view;
    RESULTLIST::SearchResultList list(&view, 30);
    // The unattended run reads the last block; a log opened as a list reads
    // the whole file.
    const bool lastBlock = (index / std::size(kListSettings)) % 2 == 0;
    if (RESULTLIST::LoadLogModeResult(&list, {setting.delimiter}, setting.collapse, lastBlock, path, setting.quote) ==
        RESULTLIST::LogLoad::Loaded)
        list.ShowPage(0);
}

void RunServices(std::string_view input, size_t) {
    for (const auto& line : PORTSCAN::ServicesList::Read(InputFile(input, L"services"))) {
        int port = 0;
        (void)PORTSCAN::ServicesList::PortOfLine(line, port);
    }
}

void RunHostList(std::string_view input, size_t index) {
    std::vector<std::wstring> hosts;
    if (!PORTSCAN::HostListFile::Read(InputFile(input, L"hosts.txt"), hosts)) return;
    for (auto& host : hosts) (void)PORTSCAN::HostListFile::CheckAddress(host, static_cast<int>(index % 2));
}

void RunHistory(std::string_view input, size_t) {
    std::vector<std::wstring> lines;
    (void)CMD::LoadHistoryFile(InputFile(input, L"history.txt"), CMD::CommandNames(), lines);
}

// A captured packet as the raw-socket streams decode it, then the check the
// packet list applies to its rows.
void RunPacket(std::string_view input, size_t index) {
    PacketRecord record;
    const std::span<const BYTE> bytes(reinterpret_cast<const BYTE*>(input.data()), input.size());
    if (index % 2) CAPTURE::DecodeIPv6RawPacket(record, bytes);
    else CAPTURE::DecodeIPv4Packet(record, bytes);
    (void)record.IsValid();
}

// What the task scheduler prints (its CSV listing, a task's XML) and the
// argument text a task holds, as the log-mode window reads them back.
void RunTasks(std::string_view input, size_t) {
    const std::wstring text = AnsiText(input);
    for (const auto& line : Lines(text)) (void)TaskManager::SplitCsvLine(line);
    (void)TaskManager::XmlUnescape(text);
    LogmodeSettings settings;
    settings.ParseArguments(text.c_str(), text.size());
    (void)settings.BuildArguments();
}

// A WHOIS answer as the runner shows it.
void RunWhois(std::string_view input, size_t) { (void)CMD::NormalizeLineEnds(CMD::DecodeIso2022Jp(input)); }

}  // namespace

const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {
        {"address", &NoPrepare, &RunAddresses},     {"ports", &NoPrepare, &RunPorts},
        {"filter", &NoPrepare, &RunFilter},         {"settings", &PrepareSettings, &RunSettings},
        {"valuetree", &NoPrepare, &RunValueTree},   {"resultlist", &PrepareStore, &RunResultList},
        {"log", &PrepareStore, &RunLog},            {"services", &NoPrepare, &RunServices},
        {"hostlist", &NoPrepare, &RunHostList},     {"history", &NoPrepare, &RunHistory},
        {"whois", &NoPrepare, &RunWhois},         {"packet", &NoPrepare, &RunPacket},
        {"tasks", &NoPrepare, &RunTasks},
    };
    return targets;
}

void SetWorkFolder(const std::wstring& folder) { g_work = folder; }

}  // namespace FUZZ
