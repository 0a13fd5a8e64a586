#include "tools/cmd/CommandForm.h"

#include "foundation/CommandRunner.h"

namespace CMD {

namespace {

std::wstring Value(const CmdRow& row, const wchar_t* column) {
    auto it = row.find(column);
    return it == row.end() ? std::wstring() : it->second;
}

// The text one part gives the line, before the rearrangements.
std::wstring PartText(const std::array<FormPart, 5>& parts, size_t index) {
    const FormPart& part = parts[index];
    if (!part.enabled) return std::wstring();
    if (index == 4) return part.text;
    if (part.kind == PART_LIST || index < 2) return part.ChosenCommand();
    if (part.text.empty() && part.optional) return std::wstring();
    std::wstring text = part.prefix;
    if (!part.prefix.empty() && !part.text.empty() && part.prefix != L"\\\\") text += L" ";
    return text + part.text;
}

}  // namespace

std::wstring FormPart::ChosenCommand() const {
    if (selected < 0 || static_cast<size_t>(selected) >= rows.size()) return std::wstring();
    return Value(rows[static_cast<size_t>(selected)], L"command");
}

std::vector<std::wstring> FormPart::Displays() const {
    std::vector<std::wstring> texts;
    for (const auto& row : rows) texts.push_back(Value(row, L"display"));
    return texts;
}

ComposedCommand ComposeParts(const std::array<FormPart, 5>& parts) {
    std::array<std::wstring, 5> text;
    for (size_t i = 0; i < 5; ++i) text[i] = PartText(parts, i);
    if (text[0] == L"IPCONFIG" && (text[1] == L"/renew" || text[1] == L"/release")) {
        text[1] += text[2];
        text[2].clear();
    }
    if (text[0] == L"TRACERT") {
        if (!text[4].empty()) text[4] += L" ";
        text[4] += text[3];
        text[3].clear();
    }
    ComposedCommand composed;
    composed.name = text[0];
    for (size_t i = 1; i < 5; ++i) {
        if (text[i].empty()) continue;
        if (!composed.arguments.empty()) composed.arguments += L" ";
        composed.arguments += text[i];
    }
    return composed;
}

bool CommandForm::Refresh(int part) {
    for (int k = part; k < 5; ++k) {
        if (!_fill(k)) return false;
        if (k == 1) {
            _parts[4].text.clear();
            _parts[2].text.clear();
            _parts[3].text.clear();
        }
    }
    return true;
}

bool CommandForm::_fill(int k) {
    FormPart& part = _parts[static_cast<size_t>(k)];
    const std::wstring command = _chosen(0, L"cmd_id");
    switch (k) {
    case 0:
        part.kind = PART_LIST;
        if (!QueryCmdTable(_db, CMD_COMMAND, L"ORDER BY cmd_id", {}, part.rows)) return false;
        break;
    case 1:
        part.kind = PART_LIST;
        if (!QueryCmdTable(_db, CMD_ACTION, L"WHERE cmd_id = ? ORDER BY act_id", {command}, part.rows)) return false;
        break;
    case 2:
    case 3: {
        const std::wstring action = _chosen(1, L"act_id");
        const std::wstring type = k == 2 ? L"1" : L"2";
        CmdRows param;
        if (!QueryCmdTable(_db, CMD_PARAM, L"WHERE cmd_id = ? AND act_id = ? AND prm_type = ?", {command, action, type},
                           param))
            return false;
        CmdRows details;
        if (!QueryCmdTable(_db, CMD_DETAIL, L"WHERE cmd_id = ? AND act_id = ? AND prm_type = ? ORDER BY prm_id",
                           {command, action, type}, details))
            return false;
        if (!param.empty()) {
            part.kind = Value(param[0], L"ctl_type") != L"0" ? PART_EDIT : PART_LIST;
            part.label = Value(param[0], L"comment");
            part.optional = Value(param[0], L"ommit") == L"1";
        } else {
            // The pair keeps the kind of control it showed last, disabled.
            part.label.clear();
            part.optional = false;
        }
        part.rows = details;
        part.prefix = part.kind == PART_EDIT && !details.empty() ? Value(details[0], L"command") : std::wstring();
        part.enabled = !param.empty();
        if (part.kind == PART_EDIT) {
            part.selected = -1;
            return true;
        }
        break;
    }
    case 4:
        part.kind = PART_EDIT;
        part.enabled = _chosen(1, L"direct") == L"1";
        return true;
    default:
        return true;
    }
    // A list: enabled only with a choice to make, the first entry chosen.
    if (k < 2) part.enabled = part.rows.size() > 1;
    else part.enabled = part.enabled && part.rows.size() > 1;
    part.selected = part.rows.empty() ? -1 : 0;
    return true;
}

std::wstring CommandForm::_chosen(int part, const wchar_t* column) const {
    const FormPart& p = _parts[static_cast<size_t>(part)];
    if (p.selected < 0 || static_cast<size_t>(p.selected) >= p.rows.size()) return std::wstring();
    return Value(p.rows[static_cast<size_t>(p.selected)], column);
}

bool CommandForm::Select(int part, int index) {
    FormPart& p = _parts.at(static_cast<size_t>(part));
    if (index < 0 || static_cast<size_t>(index) >= p.rows.size()) return false;
    p.selected = index;
    return Refresh(part + 1);
}

bool CommandForm::SelectByCommand(int part, const std::wstring& command) {
    const FormPart& p = _parts.at(static_cast<size_t>(part));
    for (size_t i = 0; i < p.rows.size(); ++i)
        if (Value(p.rows[i], L"command") == command) return Select(part, static_cast<int>(i));
    return false;
}

bool CommandForm::SelectByDisplay(int part, const std::wstring& display) {
    const FormPart& p = _parts.at(static_cast<size_t>(part));
    for (size_t i = 0; i < p.rows.size(); ++i)
        if (Value(p.rows[i], L"display") == display) return Select(part, static_cast<int>(i));
    return false;
}

bool CommandForm::SelectCommand(const std::wstring& name) { return SelectByCommand(0, name); }

std::wstring CommandForm::CommandId() const { return _chosen(0, L"cmd_id"); }
std::wstring CommandForm::CommandComment() const { return _chosen(0, L"comment"); }

int CommandForm::MissingParameter() const {
    for (int k : {2, 3}) {
        const FormPart& p = _parts[static_cast<size_t>(k)];
        if (p.kind == PART_EDIT && p.enabled && !p.label.empty() && !p.optional && p.text.empty()) return k;
    }
    return -1;
}

int CommandForm::OverlongPart() const {
    for (size_t i = 0; i < 5; ++i)
        if (PartText(_parts, i).size() > kMaxLineChars) return static_cast<int>(i);
    return -1;
}

std::wstring CommandForm::HelpSubject() const {
    const std::wstring name = CommandName();
    if (name == L"NET") return L" " + _parts[1].ChosenCommand();
    if (name == L"NETSH") {
        const FormPart& context = _parts[2];
        const bool list = context.enabled && context.kind == PART_LIST;
        return L" " + _parts[1].ChosenCommand() + L" " + (list ? context.ChosenCommand() : std::wstring());
    }
    return std::wstring();
}

std::wstring HelpCommandLine(const std::wstring& program, const std::wstring& name, const std::wstring& subject) {
    return program + subject + (name == L"NET" ? L" /help" : L" /?");
}

std::wstring CommandProgram(const std::wstring& name) {
    const std::wstring path = SYSTEM::FindSystemProgram(name);
    return path.empty() ? name : path;
}

std::wstring FullCommandLine(const std::wstring& name, const std::wstring& arguments) {
    const std::wstring path = SYSTEM::FindSystemProgram(name);
    return (path.empty() ? name : L"\"" + path + L"\"") + L" " + arguments;
}

}  // namespace CMD
