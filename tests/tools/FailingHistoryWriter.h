#pragma once
// A history file write that stops halfway and fails, as a full disk does.

#include <windows.h>

#include <string>

#include "tools/cmd/CmdHistoryFile.h"

namespace TESTS {

class FailingHistoryWriter : public CMD::HistoryFileWriter {
public:
    bool Write(HANDLE file, const std::string& bytes) override {
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size() / 2), &written, nullptr);
        return false;
    }
};

}  // namespace TESTS
