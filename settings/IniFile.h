#pragma once
// The settings file corvale5.ini: where it is, creating it, its state,
// single writes that skip unchanged values, and the check and repair of
// the whole file against the section registry.

#include <functional>
#include <string>

#include "foundation/ServiceSlot.h"
#include "settings/SettingKeys.h"

// The program-wide settings file path: option "/i" sets it; otherwise the
// first IniFile makes it corvale5.ini in the program's folder. A path of
// 260 characters or more is refused and leaves the objects without a name.
// Any thread may read it while the load and save commands set it.
void SetIniFilePath(const std::wstring& path);
std::wstring GetIniFilePath();

class IniFile {
public:
    enum VALIDATED {
        VALID_OK = 0,       // usable, nothing changed
        NOT_SETTINGS = 1,   // not a settings file of this program
        REPAIRED = 2,       // invalid settings were commented out and the file replaced
        FAILED = 3,         // cannot be read, written or replaced
        READ_ONLY = 4,
        MISSING = 5,
        NO_NAME = 6,
        OTHER_FAILURE = 7,  // any other failure during the repair
    };

    // How the repair puts its finished copy in place of the settings file;
    // true on success. The atomic replace unless a test put another in (so
    // that a failing replace can be shown).
    static bool AtomicReplace(const std::wstring& repaired, const std::wstring& target);
    struct ReplaceSeam;
    using ReplaceSlot = SYSTEM::Slot<
        SYSTEM::FunctionSeam<ReplaceSeam, bool(const std::wstring& repaired, const std::wstring& target), &AtomicReplace>>;

    IniFile();

    // Creates the file with the header of section "Corvale" when missing;
    // false only when it cannot be created.
    bool CreateIfMissing() const { return CreateIfMissing(path); }
    static bool CreateIfMissing(const std::wstring& file);
    // 6 no name, 5 missing, 4 read-only, else 0; "" checks `path`.
    VALIDATED CheckFile(const std::wstring& name = L"") const;
    // Whether a "[Corvale]" header is present; throws VALIDATED FAILED when
    // the file cannot be opened.
    bool HasCorvaleSection() const;

    // Writes key=value into `section`: 0 when the file cannot be created,
    // 1 without writing when the stored value (or the key's default when it
    // is missing) equals the value, else the platform write's result.
    int WriteString(const std::wstring& key, const std::wstring& value);
    // As WriteString with "%d"; force writes even an unchanged value.
    int WriteInt(const std::wstring& key, int value, bool force = false);

    // Reads of `section`.
    std::wstring ReadString(const std::wstring& key, const std::wstring& defaultText = L"") const;
    int ReadInt(const std::wstring& key, int defaultValue) const;
    // Reads of a key of the table, whatever `section` is, with the key's
    // file default when the key is missing.
    std::wstring ReadString(const SETTINGKEY::Name& name) const;
    int ReadInt(const SETTINGKEY::Name& name) const;

    // Rewrites invalid name-lookup keys of "Corvale" with their defaults
    // (missing keys included).
    void RepairLookupKeys();
    // "PassWord" of "Account", deciphered; "" when deciphering fails.
    std::wstring GetPassword();
    // "PassWordKey" of "Account": the key text the password is enciphered
    // with (the built-in key when the setting is missing or empty).
    std::wstring GetPasswordKey();
    // Checks every line against the section registry and, when a key line
    // needed a change, replaces the file by a commented, corrected copy.
    // With `replaceFile` false the copy is made but the file stays as it is
    // (REPAIRED still tells that it would have been replaced).
    // A file whose lines would not survive the rewrite (bytes that are no
    // text of the ANSI code page, NUL bytes) is left alone: OTHER_FAILURE,
    // with the first such line in `unconvertibleLine`.
    VALIDATED Repair(bool replaceFile = true);
    // The same check of every line, with nothing written, also of a
    // read-only file: VALID_OK, REPAIRED when the repair would change a key
    // line, MISSING, NO_NAME, FAILED when the file cannot be read, and
    // OTHER_FAILURE as for the repair.
    VALIDATED Check();

    std::wstring path;     // the settings file
    std::wstring section;  // the section the writes and reads go to
    // After Repair or Check: the first line (counted from 1) whose bytes do
    // not come back from the code page's text, 0 when there is none.
    int unconvertibleLine = 0;

private:
    bool _is_changed(const std::wstring& key, const std::wstring& value) const;
    VALIDATED _repair(bool writeCopy, bool replaceFile);
};
