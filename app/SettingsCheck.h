#pragma once
// The settings-file checks the main window runs, the switch to another
// settings file, and the settings save and load commands.

#include <string>

class MainDlg;

namespace SYSTEM {
// The settings subsystem's check (repair, missing section, lookup keys) of
// the file at a path: true when it can be written; the message names what
// was created or commented out, or why it is unusable.
bool CheckIniFile(const std::wstring& path, std::wstring& message);
}  // namespace SYSTEM

namespace APP {

// The text of a settings-file state code.
std::wstring SettingsFileMessage(int code);

// Repaired: usable, but invalid settings were found (and, unless the file
// replacement was held back, commented out and replaced by defaults).
enum class StartupCheck { Usable, Repaired, ReadOnly, Unusable };
// The check of the main window's creation; `message` gets what to report.
// `replaceFile` false (an unattended start) finds invalid settings but
// leaves the file as it is.
StartupCheck CheckSettingsAtStart(std::wstring& message, bool replaceFile = true);

// Says that a settings file holds values its check refuses.
extern const wchar_t* const kInvalidSettingsText;

// The start-up check of a file that is to become the settings file, with
// nothing written: true when it can be written, has the "Corvale" section
// and every value passes; otherwise `message` says why it is refused.
bool CheckSettingsToLoad(const std::wstring& path, std::wstring& message);

// Makes the file the program's settings file (start-up option, the load
// command and a successful save under a new name).
void SetSettingsPath(const std::wstring& path);

// The name-lookup settings of the current settings file.
void LoadLookupSettingsFromFile();

// Copies the current settings file to `target` (unless it is the same
// file) and switches to it only when the copy succeeded; throws the error
// text otherwise.
void SwitchSettingsByCopy(const std::wstring& target);

// The 設定を保存 and 設定を読込 commands.
void OnSaveSettings(MainDlg& main);
void OnLoadSettings(MainDlg& main);
// Loads the file as the settings file; returns the notes shown.
std::wstring LoadSettingsFrom(MainDlg& main, const std::wstring& path);

}  // namespace APP
