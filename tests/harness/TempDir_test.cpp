// The tests' temporary folders are new and empty, also where an earlier test
// program with the same process id left its folder behind.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "foundation/ScopeExit.h"
#include "foundation/StringUtil.h"

namespace {

TEST(TempDir, AFolderLeftByAnEarlierProgramIsNotTakenOver) {
    std::vector<std::wstring> left;
    SYSTEM::ScopeExit removeLeft([&left] {
        for (const auto& folder : left) {
            DeleteFileW((folder + L"\\left.txt").c_str());
            RemoveDirectoryW(folder.c_str());
        }
    });
    TESTS::TempDir first;
    // The folders the next ones of this program would be named, as an
    // earlier program with this process id left them: not empty.
    const std::wstring stem = first.Path().substr(0, first.Path().rfind(L'_') + 1);
    const long number = std::stol(first.Path().substr(stem.size()));
    for (long i = 1; i <= 3; ++i) {
        const std::wstring folder = stem + std::to_wstring(number + i);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << STRING::ToAnsi(folder);
        left.push_back(folder);
        std::ofstream((folder + L"\\left.txt").c_str(), std::ios::binary) << "left behind";
        ASSERT_EQ(TESTS::FilesIn(folder), 1);
    }

    TESTS::TempDir next;
    for (const auto& folder : left) EXPECT_NE(next.Path(), folder);
    EXPECT_EQ(TESTS::FilesIn(next.Path()), 0) << STRING::ToAnsi(next.Path());
    EXPECT_EQ(TESTS::FilesIn(first.Path()), 0);
}

}  // namespace
