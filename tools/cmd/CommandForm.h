#pragma once
// What the command runner window shows, without the window: the five parts
// of a command line (0 command, 1 action, 2 and 3 the parameters, 4 the free
// parameter field), each with the rows it was filled from, and the command
// line composed from the choices made.

#include <array>
#include <string>
#include <vector>

#include "foundation/SqliteDb.h"
#include "tools/cmd/CmdTables.h"

namespace CMD {

// The longest text of one part, and of a whole command line.
constexpr size_t kMaxLineChars = 1023;

enum PartKind : int { PART_LIST = 0, PART_EDIT = 1 };

struct FormPart {
    PartKind kind = PART_LIST;
    bool enabled = false;
    // A list part: its rows (commands, actions, or the choices of a list
    // parameter) and the chosen one.
    CmdRows rows;
    int selected = -1;
    // An edit part: the typed text.
    std::wstring text;
    // Parameters (parts 2 and 3): the label, the omission mark and the
    // prefix of a typed value.
    std::wstring label;
    bool optional = false;
    std::wstring prefix;

    // The `command` value of the chosen row, or "".
    std::wstring ChosenCommand() const;
    // The texts a list shows.
    std::vector<std::wstring> Displays() const;
};

// One composed command: the name (part 0) and the argument text.
struct ComposedCommand {
    std::wstring name;
    std::wstring arguments;
    // The name alone, or name, one blank and the arguments.
    std::wstring Display() const { return arguments.empty() ? name : name + L" " + arguments; }
};

// The line from the parts' texts (disabled parts give nothing), after the
// two rearrangements: IPCONFIG /renew and /release take the IP form into
// the option, TRACERT puts its target last.
ComposedCommand ComposeParts(const std::array<FormPart, 5>& parts);

class CommandForm {
public:
    explicit CommandForm(SYSTEM::SqliteDb& db) : _db(db) {}

    // Queries the rows of part k and of every part after it. False when a
    // query fails (the parts from k on are then not all filled).
    bool Refresh(int part);
    // A list choice; refreshes the parts after it.
    bool Select(int part, int index);
    bool SelectCommand(const std::wstring& name);
    bool SelectByCommand(int part, const std::wstring& command);
    bool SelectByDisplay(int part, const std::wstring& display);
    void SetText(int part, const std::wstring& text) { _parts.at(static_cast<size_t>(part)).text = text; }

    const FormPart& Part(int part) const { return _parts.at(static_cast<size_t>(part)); }
    const std::array<FormPart, 5>& Parts() const { return _parts; }
    std::wstring CommandId() const;
    std::wstring CommandName() const { return _parts[0].ChosenCommand(); }
    std::wstring CommandComment() const;

    ComposedCommand Compose() const { return ComposeParts(_parts); }
    // The first required typed parameter left empty (2 or 3), or -1.
    int MissingParameter() const;
    // The first part (0 to 4) longer than kMaxLineChars, or -1.
    int OverlongPart() const;

    // The help subject after the command name: for NET the action, for
    // NETSH the action and the chosen sub-context (one blank before each).
    std::wstring HelpSubject() const;

private:
    bool _fill(int part);
    std::wstring _chosen(int part, const wchar_t* column) const;

    SYSTEM::SqliteDb& _db;
    std::array<FormPart, 5> _parts;
};

// The line that shows a command's help: the program, the subject and
// " /help" for NET, else " /?".
std::wstring HelpCommandLine(const std::wstring& program, const std::wstring& name, const std::wstring& subject);

// The command line that runs an entry: the program of the system folder
// (quoted), one blank and the arguments. A program the system folder lacks
// keeps its bare name, which the command runner then refuses to start.
std::wstring FullCommandLine(const std::wstring& name, const std::wstring& arguments);
// The program path of a command: the first candidate of the system folder
// that exists, else the bare name.
std::wstring CommandProgram(const std::wstring& name);

}  // namespace CMD
