#include <gtest/gtest.h>

#include "FakeDiscovery.h"
#include "search/PropertyText.h"

namespace {

const PROPERTYKEY kKey = {{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}}, 7};

std::wstring TextOf(const TESTS::PropValue& value) {
    auto* store = new TESTS::FakePropertyStore({{kKey, value}});
    std::wstring text = GetPropertyText(store, kKey);
    store->Release();
    return text;
}

}  // namespace

TEST(PropertyText, EachValueTypeAsText) {
    const GUID clsid = {0xc72be2ec, 0x8e90, 0x452c, {0xb2, 0x9a, 0xab, 0x8f, 0xf1, 0xc0, 0x71, 0xfc}};
    struct Case {
        const char* name;
        TESTS::PropValue value;
        std::wstring text;
    } cases[] = {
        {"empty", TESTS::PropValue{}, L""},
        {"true", TESTS::PropValue::Bool(true), L"TRUE"},
        {"false", TESTS::PropValue::Bool(false), L"FALSE"},
        {"text", TESTS::PropValue::Text(L"プリンタ 'A'; B"), L"プリンタ 'A'; B"},
        {"clsid", TESTS::PropValue::Clsid(clsid), L"{C72BE2EC-8E90-452C-B29A-AB8FF1C071FC}"},
        {"mac", TESTS::PropValue::Bytes({0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xfe}), L"00-1A-2B-3C-4D-FE"},
        {"5 bytes", TESTS::PropValue::Bytes({1, 2, 3, 4, 5}), L""},
        {"7 bytes", TESTS::PropValue::Bytes({1, 2, 3, 4, 5, 6, 7}), L""},
        {"texts", TESTS::PropValue::Texts({L"a", L"", L"c"}), L"a;;c"},
        {"other", TESTS::PropValue::UInt(0xBEEF), L"0000beef"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextOf(c.value), c.text) << c.name;
}

TEST(PropertyText, MissingStoreOrFailedReadGivesEmptyText) {
    EXPECT_EQ(GetPropertyText(nullptr, kKey), L"");
    auto* store = new TESTS::FakePropertyStore({{kKey, TESTS::PropValue::Text(L"x")}}, E_ACCESSDENIED);
    EXPECT_EQ(GetPropertyText(store, kKey), L"");
    store->Release();
}
