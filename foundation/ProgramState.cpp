#include "ProgramState.h"

#include <atomic>
#include <vector>

#include "StringUtil.h"

namespace SYSTEM {

namespace {
std::atomic<bool> g_unattended{false};
}

const std::wstring& ProgramFolder() {
    static const std::wstring folder = [] {
        std::vector<wchar_t> buf(MAX_PATH);
        for (;;) {
            DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
            if (n == 0) return std::wstring();
            if (n < buf.size()) return STRING::TruncateAt(std::wstring(buf.data(), n), L"\\");
            buf.resize(buf.size() * 2);
        }
    }();
    return folder;
}

std::wstring ProgramFile(const std::wstring& name) { return ProgramFolder() + L"\\" + name; }

const wchar_t* ProgramWebPage() { return L"https://example.org/corvale5/"; }

bool IsUnattended() { return g_unattended.load(); }
void SetUnattended(bool on) { g_unattended.store(on); }

}  // namespace SYSTEM
