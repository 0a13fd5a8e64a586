#pragma once
// The parsers of outside input, each called the way the program calls it on
// one input (the bytes of a file, or a text read from one).

#include <string>
#include <string_view>
#include <vector>

namespace FUZZ {

struct Target {
    const char* name;
    // Called once before the first input; the work folder is the harness's own.
    void (*prepare)(const std::wstring& workFolder);
    // One input; `index` picks among the settings a reader is called with
    // (delimiters, quotes, families), so that a run covers all of them.
    void (*run)(std::string_view input, size_t index);
};

const std::vector<Target>& Targets();
// Where the readers' input files are written.
void SetWorkFolder(const std::wstring& folder);

}  // namespace FUZZ
