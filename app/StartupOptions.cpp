#include "app/StartupOptions.h"

#include <windows.h>
#include <shellapi.h>

#include "foundation/ScopeExit.h"
#include "net/ValueValidator.h"

namespace APP {

namespace {

constexpr size_t kPathChars = 1024;
const wchar_t kBadCommandLine[] = L"起動パラメータに誤りがあります。";

bool Is(const std::wstring& arg, wchar_t letter) {
    return arg.size() == 2 && (arg[0] == L'/' || arg[0] == L'-') && arg[1] == letter;
}

bool IsOptionLike(const std::wstring& arg) { return !arg.empty() && (arg[0] == L'/' || arg[0] == L'-'); }

// The checked value of a path option, or false.
bool CheckPath(const std::wstring& value, int kind, std::wstring& out) {
    std::vector<wchar_t> buffer(kPathChars, L'\0');
    if (!VALID::ValueValidator::FileCheckAndSetting(value.c_str(), buffer.data(), buffer.size(), kind)) return false;
    out = buffer.data();
    return true;
}

}  // namespace

StartupOptions& Options() {
    static StartupOptions options;
    return options;
}

void ResetStartupOptions(StartupOptions& options, const std::wstring& programFolder) {
    options = StartupOptions{};
    options.programFolder = programFolder;
    options.settingsPath = programFolder + L"\\corvale5.ini";
    options.tracePath = programFolder + L"\\corvale_debug.log";
}

std::vector<std::wstring> CommandLineArguments() {
    std::vector<std::wstring> args;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return args;
    SYSTEM::ScopeExit freeArgs([argv] { LocalFree(argv); });
    for (int i = 0; i < count; ++i) args.emplace_back(argv[i]);
    return args;
}

std::wstring ResolveTracePath(const std::wstring& value, const std::wstring& programFolder) {
    if (value.find_first_of(L"\\/:") != std::wstring::npos) return value;
    return programFolder + L"\\" + value;
}

bool ParseCommandLine(const std::vector<std::wstring>& args, StartupOptions& options, std::wstring& message) {
    auto fail = [&message] {
        message = kBadCommandLine;
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        const bool hasValue = i + 1 < args.size() && !IsOptionLike(args[i + 1]);
        const std::wstring value = hasValue ? args[i + 1] : std::wstring();
        // The value argument is looked at again by the next step and skipped
        // as an unknown argument.
        if (Is(arg, L'i')) {
            if (!hasValue || !CheckPath(value, VALID::PATH_SETTINGS_FILE, options.settingsPath)) return fail();
        } else if (Is(arg, L'f')) {
            if (!hasValue || !CheckPath(value, VALID::PATH_LOG_FOLDER, options.logFolder)) return fail();
        } else if (Is(arg, L'l')) {
            if (!hasValue || !CheckPath(value, VALID::PATH_LOG_FILE, options.logFileName)) return fail();
        } else if (Is(arg, L'd')) {
            options.debug = true;
            if (hasValue) {
                std::wstring checked;
                if (!CheckPath(value, VALID::PATH_TRACE_FILE, checked)) return fail();
                options.tracePath = ResolveTracePath(checked, options.programFolder);
            }
        } else if (Is(arg, L'z')) {
            int minutes = 0;
            if (!hasValue || !VALID::ValueValidator::TimezoneCheckAndSetting(value.c_str(), minutes)) return fail();
            options.zoneMinutes = minutes;
        } else if (Is(arg, L'a')) {
            options.append = true;
        } else if (Is(arg, L't')) {
            options.unattended = true;
        }
    }
    return true;
}

void PreScanCommandLine(const std::vector<std::wstring>& args, StartupOptions& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        const bool hasValue = i + 1 < args.size() && !IsOptionLike(args[i + 1]);
        if (Is(arg, L't')) {
            options.unattended = true;
        } else if (Is(arg, L'd')) {
            std::wstring checked;
            if (!hasValue) {
                options.debug = true;
            } else if (CheckPath(args[i + 1], VALID::PATH_TRACE_FILE, checked)) {
                options.debug = true;
                options.tracePath = ResolveTracePath(checked, options.programFolder);
            }
        } else if (Is(arg, L'i') && hasValue) {
            std::wstring checked;
            if (CheckPath(args[i + 1], VALID::PATH_SETTINGS_FILE, checked)) options.settingsPath = checked;
        }
    }
}

}  // namespace APP
