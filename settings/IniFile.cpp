#include "settings/IniFile.h"

#include <windows.h>

#include <mutex>
#include <set>
#include <vector>

#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"
#include "foundation/StringUtil.h"
#include "foundation/Synchronization.h"
#include "foundation/Trace.h"
#include "foundation/UniqueHandle.h"
#include "settings/IniSections.h"
#include "settings/PasswordCipher.h"
#include "settings/ProfileIo.h"

namespace {

constexpr size_t kPathBufferSize = 1024;  // the program-wide path
constexpr size_t kFileNameSize = 260;     // the path of one IniFile

// The load and save commands set the path on the window's thread while
// workers read it through their IniFile objects: both go through the lock.
SlimLock& ProgramWidePathLock() {
    static SlimLock lock;
    return lock;
}
std::wstring& ProgramWidePath() {
    static std::wstring path;
    return path;
}

// The whole lines of a file, line ends (LF or CR LF) removed. False when
// the file cannot be opened or read.
bool ReadLines(const std::wstring& path, std::vector<std::string>& lines) {
    SYSTEM::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    for (;;) {
        if (!ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr)) return false;
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    lines.clear();
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos) end = bytes.size();
        size_t stop = end;
        if (stop > start && bytes[stop - 1] == '\r' && end < bytes.size()) --stop;
        lines.emplace_back(bytes, start, stop - start);
        start = next;
    }
    return true;
}

// "[name]..." with a non-empty name before the first "]" and no "[" in it;
// after the last "]" before any further "[" comes one line of text (no line
// terminator). One scan: lines of any length come from hand-edited files.
bool IsHeader(const std::wstring& line, std::wstring& name) {
    if (line.size() < 3 || line[0] != L'[') return false;
    const size_t open = line.find(L'[', 1);
    const size_t first = line.find(L']', 1);
    if (first == std::wstring::npos || first < 2 || first > open) return false;
    const size_t last = open == std::wstring::npos ? line.rfind(L']') : line.rfind(L']', open - 1);
    if (line.find_first_of(L"\r\n\u2028\u2029", last + 1) != std::wstring::npos) return false;
    name = line.substr(1, first - 1);
    return true;
}

// "key=value" with a non-empty key, not a comment.
bool IsKeyLine(const std::wstring& line, std::wstring& key, std::wstring& value) {
    if (line.empty() || line[0] == L';') return false;
    size_t equals = line.find(L'=');
    if (equals == std::wstring::npos || equals == 0) return false;
    key = line.substr(0, equals);
    value = line.substr(equals + 1);
    return true;
}

const wchar_t* const kMarkComments[] = {L"", L";未定義セクション", L";重複セクション", L";未定義キー",
                                        L";重複キー", L";設定値エラー"};

// Writes text + CR LF in the ANSI code page; false when the write fails.
bool WriteLine(HANDLE file, const std::wstring& text) {
    std::string bytes = STRING::ToAnsi(text) + "\r\n";
    DWORD written = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

}  // namespace

void SetIniFilePath(const std::wstring& path) {
    std::wstring bounded = path.substr(0, kPathBufferSize - 1);
    std::lock_guard<SlimLock> hold(ProgramWidePathLock());
    ProgramWidePath().swap(bounded);
}

std::wstring GetIniFilePath() {
    std::lock_guard<SlimLock> hold(ProgramWidePathLock());
    std::wstring& path = ProgramWidePath();
    if (path.empty()) path = SYSTEM::ProgramFile(L"corvale5.ini").substr(0, kPathBufferSize - 1);
    return path;
}

// Puts the finished copy in place of the file in one step: the settings file
// is never deleted first, so a failure leaves it as it was.
bool IniFile::AtomicReplace(const std::wstring& repaired, const std::wstring& target) {
    return MoveFileExW(repaired.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}
IniFile::IniFile() : section(L"GENERAL") {
    std::wstring file = GetIniFilePath();
    if (file.size() < kFileNameSize) path = file;
}

bool IniFile::CreateIfMissing(const std::wstring& file) {
    if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    SYSTEM::UniqueHandle h(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                       nullptr));
    if (!h) return false;
    try {
        WriteLine(h.get(), L"[Corvale]");
    } catch (...) {
    }
    return true;
}

IniFile::VALIDATED IniFile::CheckFile(const std::wstring& name) const {
    const std::wstring& file = name.empty() ? path : name;
    if (file.empty()) return NO_NAME;
    DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return MISSING;
    if (attributes & FILE_ATTRIBUTE_READONLY) return READ_ONLY;
    return VALID_OK;
}

bool IniFile::HasCorvaleSection() const {
    std::vector<std::string> lines;
    if (!ReadLines(path, lines)) throw FAILED;
    std::wstring name;
    for (const auto& line : lines) {
        try {
            if (IsHeader(STRING::FromAnsi(line), name) && name == L"Corvale") return true;
        } catch (STRING::STRING_ERR) {
        }
    }
    return false;
}

bool IniFile::_is_changed(const std::wstring& key, const std::wstring& value) const {
    const SectionBase* s = FindIniSection(section);
    if (!s || !s->IsKey(key)) return true;
    return PROFILE::ReadString(path, section, key, s->GetDefault(key)) != value;
}

int IniFile::WriteString(const std::wstring& key, const std::wstring& value) {
    if (!CreateIfMissing()) return 0;
    if (!_is_changed(key, value)) return 1;
    return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path.c_str());
}

int IniFile::WriteInt(const std::wstring& key, int value, bool force) {
    if (!CreateIfMissing()) return 0;
    std::wstring text = std::to_wstring(value);
    if (!force && !_is_changed(key, text)) return 1;
    return WritePrivateProfileStringW(section.c_str(), key.c_str(), text.c_str(), path.c_str());
}

std::wstring IniFile::ReadString(const std::wstring& key, const std::wstring& defaultText) const {
    return PROFILE::ReadString(path, section, key, defaultText);
}

int IniFile::ReadInt(const std::wstring& key, int defaultValue) const {
    return static_cast<int>(GetPrivateProfileIntW(section.c_str(), key.c_str(), defaultValue, path.c_str()));
}

std::wstring IniFile::ReadString(const SETTINGKEY::Name& name) const {
    return PROFILE::ReadString(path, name.section, name.key, SETTINGKEY::FileDefault(name));
}

int IniFile::ReadInt(const SETTINGKEY::Name& name) const {
    return PROFILE::ReadNumber(path, name);
}

void IniFile::RepairLookupKeys() {
    section = L"Corvale";
    const SectionBase* corvale = FindIniSection(section);
    if (!corvale) return;
    for (const SETTINGKEY::Name& name : {SETTINGKEY::ForwardLookupTimeout, SETTINGKEY::ReverseLookupTimeout,
                                         SETTINGKEY::NbtstatMultipleMax, SETTINGKEY::HostInfoTimeOut}) {
        const std::wstring key = name.key;
        if (corvale->IsValid(key, ReadString(key))) continue;
        WriteInt(key, SECTION::SaturatingToInt(corvale->GetDefault(key)), true);
    }
}

std::wstring IniFile::GetPasswordKey() {
    section = L"Account";
    std::wstring key = ReadString(SETTINGKEY::PassWordKey);
    return key.empty() ? SYSTEM::kDefaultPasswordKey : key;
}

std::wstring IniFile::GetPassword() {
    std::wstring key = GetPasswordKey();
    std::wstring text = ReadString(SETTINGKEY::PassWord);
    return SYSTEM::DecryptPassword(text, key) ? text : L"";
}

IniFile::VALIDATED IniFile::Repair(bool replaceFile) {
    VALIDATED state = IniFile().CheckFile();
    if (state != VALID_OK) return state;
    return _repair(true, replaceFile);
}

IniFile::VALIDATED IniFile::Check() {
    VALIDATED state = CheckFile();
    if (state == NO_NAME || state == MISSING) return state;
    return _repair(false, false);
}

IniFile::VALIDATED IniFile::_repair(bool writeCopy, bool replaceFile) {
    static const wchar_t* const kName = L"IniFile::Repair";
    unconvertibleLine = 0;
    std::vector<std::string> lines;
    if (!ReadLines(path, lines)) {
        CV_TRACE(kName, L"読み込み失敗 " + path + L" " + std::to_wstring(GetLastError()));
        return FAILED;
    }

    // Only a repair writes the corrected copy; a check just reads.
    std::wstring temp;
    SYSTEM::UniqueHandle out;
    if (writeCopy) {
        size_t slash = path.find_last_of(L"\\/");
        std::wstring folder = slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
        temp = folder + L"pid" + std::to_wstring(GetCurrentProcessId()) + L"corvale5repair.ini";
        out.reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out) {
            CV_TRACE(kName, L"一時ファイル作成失敗 " + temp + L" " + std::to_wstring(GetLastError()));
            return FAILED;
        }
    }
    SYSTEM::ScopeExit removeTemp([&] {
        out.reset();
        if (!temp.empty() && GetFileAttributesW(temp.c_str()) != INVALID_FILE_ATTRIBUTES) DeleteFileW(temp.c_str());
    });
    auto emit = [&out](const std::wstring& text) { return !out || WriteLine(out.get(), text); };

    VALIDATED outcome = VALID_OK;
    try {
        const SectionBase* current = &DummySection::Instance();
        std::set<std::wstring> sectionsMet, keysMet;
        int previous = 0;
        int number = 0;
        for (const auto& bytes : lines) {
            ++number;
            std::wstring line;
            try {
                line = STRING::FromAnsi(bytes);
            } catch (STRING::STRING_ERR) {
                unconvertibleLine = number;
                CV_TRACE(kName, L"変換できない行 " + path + L" " + std::to_wstring(number) + L"行目");
                return OTHER_FAILURE;
            }
            // A line that does not come back as the same bytes (a NUL, bytes
            // that are no text of the code page) would be damaged by a rewrite.
            if (unconvertibleLine == 0 && STRING::ToAnsi(line) != bytes) unconvertibleLine = number;
            std::wstring name, key, value, text;
            int mark = 0;
            if (line.empty()) {
                mark = previous;
            } else if (IsHeader(line, name)) {
                const SectionBase* known = FindIniSection(name);
                if (!known) {
                    text = L";" + line;
                    mark = 1;
                } else if (sectionsMet.count(name)) {
                    text = L";" + line;
                    mark = 2;
                } else {
                    text = L"[" + name + L"]";
                    sectionsMet.insert(name);
                    keysMet.clear();
                    current = known;
                }
            } else if (IsKeyLine(line, key, value)) {
                text = L";" + line;
                if (previous == 1 || previous == 2) {
                    mark = previous;
                } else if (!current->IsKey(key)) {
                    mark = 3;
                } else if (keysMet.count(key)) {
                    mark = 4;
                } else {
                    keysMet.insert(key);
                    if (current->IsValid(key, value)) {
                        text = line;
                    } else {
                        mark = 5;
                        if (current->HasDefault(key)) text += L"\r\n" + key + L"=" + current->GetDefault(key);
                    }
                }
                if (mark != 0) outcome = REPAIRED;
            } else if (previous != 1 && previous != 2 && line[0] == L';') {
                text = line;
            } else {
                text = L";" + line;
                mark = previous != 0 ? previous : 3;
            }
            if ((mark != 0 && mark != previous && !emit(kMarkComments[mark])) || !emit(text)) {
                CV_TRACE(kName, L"書き込み失敗 " + temp + L" " + std::to_wstring(GetLastError()));
                return FAILED;
            }
            previous = mark;
        }
        if (outcome == REPAIRED && unconvertibleLine != 0) {
            CV_TRACE(kName, L"変換できない行があるため修復しません " + path + L" " +
                                std::to_wstring(unconvertibleLine) + L"行目");
            return OTHER_FAILURE;
        }
    } catch (...) {
        CV_TRACE(kName, L"例外発生");
        return OTHER_FAILURE;
    }
    out.reset();
    if (outcome == REPAIRED && writeCopy && replaceFile) {
        if (!ReplaceSlot::Current()(temp, path)) {
            CV_TRACE(kName, L"置き換え失敗 " + path + L" " + std::to_wstring(GetLastError()));
            return FAILED;
        }
    }
    return outcome;
}
