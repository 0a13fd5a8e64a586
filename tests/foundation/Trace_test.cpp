#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "TestSupport.h"
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "foundation/UniqueHandle.h"

namespace {

// Enables the trace into a file of a temporary folder for one test.
class TraceFile : public ::testing::Test {
protected:
    void SetUp() override {
        _savedPath = SYSTEM::GetTracePath();
        SYSTEM::SetTracePath(dir.File(L"corvale_debug.log"));
        SYSTEM::SetTraceEnabled(true);
    }
    void TearDown() override {
        SYSTEM::SetTraceEnabled(false);
        SYSTEM::SetTracePath(_savedPath);
    }
    std::vector<std::string> Lines() {
        std::string all = TESTS::ReadBytes(dir.File(L"corvale_debug.log"));
        std::vector<std::string> lines;
        size_t pos = 0;
        while (pos < all.size()) {
            size_t end = all.find("\r\n", pos);
            if (end == std::string::npos) {
                lines.push_back("<unterminated>" + all.substr(pos));
                break;
            }
            lines.push_back(all.substr(pos, end - pos));
            pos = end + 2;
        }
        return lines;
    }
    TESTS::TempDir dir;

private:
    std::wstring _savedPath;
};

}  // namespace

TEST_F(TraceFile, TwoThreadsWriteWholeLinesInTheDocumentedFormat) {
    auto writer = [](int id) {
        for (int i = 0; i < 1000; ++i)
            SYSTEM::Trace(L"VALID::ValueValidator::ValidateIpVec", 100 + id, L"例外発生 " + std::to_wstring(i));
    };
    std::thread a(writer, 1), b(writer, 2);
    a.join();
    b.join();

    auto lines = Lines();
    ASSERT_EQ(lines.size(), 2000u);
    // The line is CP932 text: the two Japanese characters are these bytes.
    const std::string text = STRING::WideToMultiByte(L"例外発生", 932);
    ASSERT_EQ(text, std::string("\x97\xe1\x8a\x4f\x94\xad\x90\xb6"));
    const std::regex format(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{3}  \[LNO=(101|102)\]\[TID=\d+\]\[VALID::ValueValidator::ValidateIpVec\] )" +
                            text + R"( \d+$)");
    std::set<std::string> tids;
    for (const auto& line : lines) {
        ASSERT_TRUE(std::regex_match(line, format)) << line;
        tids.insert(line.substr(line.find("[TID="), line.find(']', line.find("[TID=")) - line.find("[TID=")));
    }
    EXPECT_EQ(tids.size(), 2u);
}

TEST_F(TraceFile, LongMessagesAreCutTo1023CharactersPerLine) {
    SYSTEM::WriteDebugLog(std::wstring(2000, L'x').c_str());
    SYSTEM::Trace(L"A::B", 1, std::wstring(2000, L'y').c_str());
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 1023u);
    EXPECT_EQ(lines[1].size(), 1023u);
    EXPECT_EQ(lines[1].back(), 'y');
}

TEST(Trace, WritesNothingWhenOffOrWhenTheFolderIsMissing) {
    TESTS::TempDir dir;
    const std::wstring saved = SYSTEM::GetTracePath();
    SYSTEM::SetTracePath(dir.File(L"off.log"));
    SYSTEM::SetTraceEnabled(false);
    SYSTEM::Trace(L"X::Y", 1, L"nothing");
    EXPECT_FALSE(TESTS::FileExists(dir.File(L"off.log")));

    SYSTEM::SetTracePath(dir.File(L"missing\\corvale_debug.log"));
    SYSTEM::SetTraceEnabled(true);
    SYSTEM::Trace(L"X::Y", 1, L"dropped quietly");
    EXPECT_FALSE(TESTS::FileExists(dir.File(L"missing")));
    SYSTEM::SetTraceEnabled(false);
    SYSTEM::SetTracePath(saved);
}

TEST_F(TraceFile, LinesAreWrittenWhileAViewerKeepsTheFileOpen) {
    SYSTEM::Trace(L"A::B", 1, L"first");
    SYSTEM::UniqueHandle viewer(CreateFileW(dir.File(L"corvale_debug.log").c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(viewer);
    SYSTEM::Trace(L"A::B", 2, L"second");
    EXPECT_EQ(Lines().size(), 2u);
}
