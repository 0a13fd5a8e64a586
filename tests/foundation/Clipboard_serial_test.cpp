// The one clipboard copy: CF_TEXT read back, and every failing step closes
// the clipboard, frees the block and reports the failure.

#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/FakeClipboard.h"

TEST(Clipboard, NarrowAndWideTextArriveAsAnsiText) {
    auto api = std::make_shared<TESTS::FakeClipboard>();
    TESTS::ScopedClipboard scoped(api);
    std::wstring error = L"old";
    EXPECT_EQ(SYSTEM::CopyTextToClipboard(nullptr, std::string("a\tb\r\n"), error), SYSTEM::CLIPBOARD_OK);
    EXPECT_EQ(error, L"");
    EXPECT_EQ(api->format, static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(api->closes, 1);
    EXPECT_EQ(TESTS::ClipboardText(), "a\tb\r\n");
    // Wide text goes through the ANSI code page (932 here).
    EXPECT_EQ(SYSTEM::CopyTextToClipboard(nullptr, std::wstring(L"計算\t1"), error), SYSTEM::CLIPBOARD_OK);
    EXPECT_EQ(TESTS::ClipboardText(), "\x8c\x76\x8e\x5a\t1");
    EXPECT_EQ(SYSTEM::CopyTextToClipboard(nullptr, std::string(), error), SYSTEM::CLIPBOARD_OK);
    EXPECT_EQ(TESTS::ClipboardText(), "");
}

TEST(Clipboard, EachFailingStepClosesFreesAndReports) {
    for (int step = 0; step < 3; ++step) {
        std::wstring error;
        ASSERT_EQ(SYSTEM::CopyTextToClipboard(nullptr, std::string("kept"), error), SYSTEM::CLIPBOARD_OK);
        auto api = std::make_shared<TESTS::FakeClipboard>(step);
        {
            TESTS::ScopedClipboard scoped(api);
            EXPECT_EQ(SYSTEM::CopyTextToClipboard(nullptr, std::string("lost"), error), SYSTEM::CLIPBOARD_FAILED)
                << step;
        }
        EXPECT_EQ(error, L"クリップボードへのコピーに失敗しました。");
        // Opened means closed again; nobody holds the clipboard.
        EXPECT_EQ(api->closes, step == 0 ? 0 : 1) << step;
        if (step == 2) {
            ASSERT_NE(api->block, nullptr);
            EXPECT_EQ(GlobalFlags(api->block), static_cast<UINT>(GMEM_INVALID_HANDLE));
        }
        // An empty that failed left the old text; a refused block left none.
        EXPECT_EQ(TESTS::ClipboardText(), step == 2 ? "<none>" : "kept") << step;
    }
}
