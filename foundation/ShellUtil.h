#pragma once
// Shell services shared by the windows: associated programs, folder and
// file tests, and program shortcuts.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/ServiceSlot.h"
#include "foundation/Synchronization.h"
#include "SystemQueries.h"

namespace SYSTEM {

// The program the system associates with a key ("http", ".txt", ...). The
// answers for "http" and ".txt" are remembered; other keys are asked each
// time. A failed lookup gives the empty text.
class AssocProgramCache {
public:
    using Query = std::function<std::wstring(const std::wstring& key)>;
    AssocProgramCache();
    explicit AssocProgramCache(Query query) : _query(std::move(query)) {}
    virtual ~AssocProgramCache() = default;
    std::wstring Get(const std::wstring& key);

private:
    Query _query;
    CriticalSection _lock;
    std::wstring _http;
    std::wstring _txt;
};

// Through the program-wide cache; the buffer receives the program's path
// (cut to the buffer) or the empty text.
void GetAssocProgram(wchar_t* buffer, size_t size, const std::wstring& key);
std::wstring GetAssocProgram(const std::wstring& key);

// Deletes the file when it exists.
void DeleteFileIfExists(const std::wstring& path);

// A program shortcut (.lnk) made through the shell's link object: the
// values are stored as they are, never pasted into a script.
struct ShortcutRequest {
    std::wstring scriptPath;  // kept for callers that remove a left-over script
    std::wstring shortcutPath;
    std::wstring targetPath;
    std::wstring arguments;
    std::wstring workingFolder;

    // ".lnk" is appended unless the path holds it; the working folder is the
    // program's folder. True when the shortcut file exists afterwards.
    bool CreateShortcut(const std::wstring& shortcut, const std::wstring& target, const std::wstring& args);
    // Removes the temporary script of older versions when it is there.
    void DeleteFileIfExists() const;
};

bool CreateShortcut(const std::wstring& shortcut, const std::wstring& target, const std::wstring& args);

// The shell's "open" of a program (or a document) with its parameters,
// replaceable for tests.
class ShellApi {
public:
    virtual ~ShellApi() = default;
    // True when the shell started it.
    virtual bool Open(const std::wstring& program, const std::wstring& parameters) = 0;
};
class PlatformShellApi : public ShellApi {
public:
    bool Open(const std::wstring& program, const std::wstring& parameters) override;
};
// The shell calls every opener uses: the platform's unless a test put
// others in.
using ShellSlot = SYSTEM::ServiceSlot<ShellApi, PlatformShellApi>;

// Shows a web page or a file in the browser: the browser program, when it
// names an existing file, with the target in double quotes as its
// parameters; else the target in double quotes with the program the system
// associates with it. The target is given unquoted.
bool OpenInBrowser(const std::wstring& browser, const std::wstring& target);

}  // namespace SYSTEM
