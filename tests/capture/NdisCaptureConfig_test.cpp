#include <gtest/gtest.h>

#include "NdisFakes.h"
#include "TestSupport.h"
#include "capture/ndis/NdisCaptureConfig.h"

namespace {

constexpr GUID kAdapter = {0xAAAA0001, 0x1, 0x2, {1, 1, 1, 1, 1, 1, 1, 1}};
constexpr GUID kOtherAdapter = {0xBBBB0002, 0x1, 0x2, {2, 2, 2, 2, 2, 2, 2, 2}};
constexpr GUID kProtocol = {0xCCCC0003, 0x1, 0x2, {3, 3, 3, 3, 3, 3, 3, 3}};

class NdiscapBinding : public testing::Test {
protected:
    TESTS::ScopedNdisFakes fakes;
    TESTS::FakeBindings& bindings = *fakes.bindings;
    bool Enabled(size_t path) {
        SlimGuard hold(bindings.lock);
        return bindings.paths[path].enabled;
    }
};

}  // namespace

TEST(CheckNetCfgResult, OnlySOkPasses) {
    EXPECT_NO_THROW(NDIS::CheckNetCfgResult(S_OK));
    struct Case {
        HRESULT result;
        const wchar_t* text;
    };
    for (const Case& c : {Case{S_FALSE, L"INetCfgインターフェース エラー\nエラーコード：1"},
                          Case{E_FAIL, L"INetCfgインターフェース エラー\nエラーコード：-2147467259"}}) {
        try {
            NDIS::CheckNetCfgResult(c.result);
            ADD_FAILURE() << "no throw";
        } catch (const std::wstring& text) {
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST_F(NdiscapBinding, MatchingPathIsEnabledAndDisabled) {
    // The adapter is the lower component of the second interface of path 1.
    bindings.paths = {{{kProtocol, kOtherAdapter}, true}, {{kProtocol, kAdapter}, false}};
    NDIS::NdiscapConfig config(kAdapter);
    EXPECT_FALSE(config.GetCurrentValue());
    EXPECT_TRUE(config.Enable());
    EXPECT_TRUE(Enabled(1));
    EXPECT_TRUE(Enabled(0));
    EXPECT_TRUE(config.GetCurrentValue());
    EXPECT_TRUE(config.Disable());
    EXPECT_FALSE(Enabled(1));
    EXPECT_TRUE(Enabled(0));  // another adapter's path is left alone
    EXPECT_FALSE(config.GetCurrentValue());
    EXPECT_EQ(bindings.applies.load(), 2);
    EXPECT_EQ(fakes.journal->Entries(), (std::vector<std::string>{"binding enable", "binding disable"}));
    EXPECT_EQ(bindings.locksHeld.load(), 0);
    EXPECT_EQ(bindings.initialized.load(), 0);
}

TEST_F(NdiscapBinding, NoMatchingPathCountsAsEnabledAndAppliesWithoutEnabling) {
    bindings.paths = {{{kProtocol, kOtherAdapter}, false}};
    NDIS::NdiscapConfig config(kAdapter);
    EXPECT_TRUE(config.GetCurrentValue());
    EXPECT_TRUE(config.Edit(true));
    EXPECT_EQ(bindings.applies.load(), 1);
    EXPECT_FALSE(Enabled(0));
    EXPECT_TRUE(fakes.journal->Entries().empty());
}

TEST_F(NdiscapBinding, FailuresAreFalseAndReleaseTheWriteLock) {
    bindings.paths = {{{kAdapter}, false}};
    struct Case {
        const char* what;
        HRESULT lockResult;
        bool componentFound;
        HRESULT applyResult;
    };
    for (const Case& c : {Case{"write lock held elsewhere", S_FALSE, true, S_OK},
                          Case{"no capture filter component", S_OK, false, S_OK},
                          Case{"apply refused", S_OK, true, E_ACCESSDENIED}}) {
        SCOPED_TRACE(c.what);
        bindings.lockResult = c.lockResult;
        bindings.componentFound = c.componentFound;
        bindings.applyResult = c.applyResult;
        TESTS::TraceCapture trace;
        NDIS::NdiscapConfig config(kAdapter);
        EXPECT_FALSE(config.Edit(true));
        if (c.applyResult == S_OK) {
            EXPECT_FALSE(config.GetCurrentValue());
            EXPECT_FALSE(config.Enable());
            EXPECT_NE(trace.Text().find(L"失敗"), std::wstring::npos);
        }
        // Every session let go of the lock and the initialisation.
        EXPECT_EQ(bindings.locksHeld.load(), 0);
        EXPECT_EQ(bindings.initialized.load(), 0);
    }
}

TEST_F(NdiscapBinding, EnableOfAnEnabledPathOpensOneSessionOnly) {
    bindings.paths = {{{kAdapter}, true}};
    NDIS::NdiscapConfig config(kAdapter);
    EXPECT_TRUE(config.Enable());
    EXPECT_EQ(bindings.sessions.load(), 1);
    EXPECT_EQ(bindings.applies.load(), 0);
    EXPECT_TRUE(config.Disable());
    EXPECT_EQ(bindings.sessions.load(), 3);  // the check and the change
    EXPECT_TRUE(config.Disable());
    EXPECT_EQ(bindings.sessions.load(), 4);
}
