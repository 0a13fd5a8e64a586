#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "FakeAdapterSource.h"
#include "TestSupport.h"
#include "settings/IniFile.h"
#include "settings/IniSections.h"
#include "settings/PasswordCipher.h"
#include "settings/ProfileIo.h"
#include "settings/SelConf.h"
#include "settings/SettingKeys.h"

namespace {

bool IsNumeric(SETTINGKEY::Kind kind) {
    return kind == SETTINGKEY::Kind::Number || kind == SETTINGKEY::Kind::Flag || kind == SETTINGKEY::Kind::Choice;
}

std::wstring Describe(const SETTINGKEY::Row& row) { return std::wstring(row.name.section) + L" " + row.name.key; }

}  // namespace

TEST(SettingKeys, EveryFileDefaultPassesItsCheckAndEveryConfigurationDefaultLiesInItsRange) {
    TESTS::ScopedAdapterSource scoped(std::make_shared<TESTS::FakeAdapterSource>());
    CreateIniSections();
    SelConf conf;
    std::set<std::pair<std::wstring, std::wstring>> seen;
    for (const auto& row : SETTINGKEY::Rows()) {
        SCOPED_TRACE(::testing::Message() << Describe(row));
        EXPECT_TRUE(seen.insert({row.name.section, row.name.key}).second) << "described twice";
        const SectionBase* section = FindIniSection(row.name.section);
        ASSERT_NE(section, nullptr);
        ASSERT_TRUE(section->IsKey(row.name.key));

        // The file: the default the repair writes passes the key's own check.
        std::wstring fileDefault = section->GetDefault(row.name.key);
        if (row.fileDefault) {
            EXPECT_EQ(fileDefault, row.fileDefault);
        }
        EXPECT_TRUE(section->HasDefault(row.name.key));
        EXPECT_TRUE(section->IsValid(row.name.key, fileDefault)) << fileDefault;

        if (!row.configured) {
            EXPECT_EQ(conf.Get<Parameter>(row.name), nullptr);
            continue;
        }
        // The configuration: its default lies in the key's range, reads back
        // as the file's default, and its parameter keeps the same limits.
        Parameter* p = conf.Get<Parameter>(row.name);
        ASSERT_NE(p, nullptr);
        if (!IsNumeric(row.kind)) {
            auto* text = dynamic_cast<TextParameter*>(p);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->Value(), fileDefault);
            continue;
        }
        EXPECT_LE(row.low, row.confDefault);
        EXPECT_LE(row.confDefault, row.high);
        EXPECT_EQ(std::to_wstring(row.confDefault), fileDefault);
        EXPECT_TRUE(p->IsValid());
        if (auto* number = dynamic_cast<IntParameter*>(p)) {
            for (auto [value, valid] :
                 {std::pair{row.low, true}, {row.high, true}, {row.low - 1, false}, {row.high + 1, false}}) {
                number->Value() = value;
                EXPECT_EQ(number->IsValid(), valid) << value;
            }
        } else {
            EXPECT_NE(row.kind, SETTINGKEY::Kind::Number) << "a number without its limits";
        }
    }
    EXPECT_GE(seen.size(), 40u);
}

TEST(SettingKeys, SectionChecksFollowTheRangeOfEachNumericKey) {
    TESTS::ScopedAdapterSource scoped(std::make_shared<TESTS::FakeAdapterSource>());
    CreateIniSections();
    for (const auto& row : SETTINGKEY::Rows()) {
        if (!IsNumeric(row.kind)) continue;
        const SectionBase* section = FindIniSection(row.name.section);
        ASSERT_NE(section, nullptr) << Describe(row);
        EXPECT_TRUE(section->IsValid(row.name.key, std::to_wstring(row.low))) << Describe(row);
        EXPECT_TRUE(section->IsValid(row.name.key, std::to_wstring(row.high))) << Describe(row);
        EXPECT_FALSE(section->IsValid(row.name.key, std::to_wstring(row.high + 1))) << Describe(row);
        if (row.low > 0) {
            EXPECT_FALSE(section->IsValid(row.name.key, std::to_wstring(row.low - 1))) << Describe(row);
        }
        EXPECT_FALSE(section->IsValid(row.name.key, L"x")) << Describe(row);
    }
    // Each section's keys are its rows, in their order.
    for (const auto& [name, section] : IniSections()) {
        auto keys = SETTINGKEY::KeysOf(name);
        for (const auto& key : keys) EXPECT_TRUE(section->IsKey(key)) << name << " " << key;
        if (!keys.empty()) {
            EXPECT_FALSE(section->IsKey(L"NoSuchKey")) << name;
        }
    }
}

TEST(SettingKeys, ReadsFromTheFileFallBackOnTheRowsDefault) {
    TESTS::TempDir dir;
    const std::wstring path = dir.Write(L"keys.ini",
                                        "[Corvale]\r\nLineMax=12\r\nOsCheckNone=1\r\n"
                                        "[Account]\r\nUserName=HOST1\r\n");
    struct Case {
        SETTINGKEY::Name name;
        int expected;
    };
    for (const Case& c : {Case{SETTINGKEY::LineMax, 12}, Case{SETTINGKEY::OsCheckNone, 1},
                          Case{SETTINGKEY::IconSize, 0}, Case{SETTINGKEY::ThreadMax, 256},
                          Case{SETTINGKEY::ReverseLookupTimeout, 3000}, Case{SETTINGKEY::AccountType, 0}}) {
        EXPECT_EQ(PROFILE::ReadNumber(path, c.name), c.expected) << c.name.key;
    }
    IniFile ini;
    ini.path = path;
    ini.section = L"Corvale";  // the table's reads go to the key's own section
    EXPECT_EQ(ini.ReadString(SETTINGKEY::UserName), L"HOST1");
    EXPECT_EQ(ini.ReadString(SETTINGKEY::PassWordKey), SYSTEM::kDefaultPasswordKey);
    EXPECT_EQ(ini.ReadInt(SETTINGKEY::HostInfoTimeOut), 1000);
    EXPECT_EQ(ini.ReadInt(SETTINGKEY::LineMax), 12);
}
