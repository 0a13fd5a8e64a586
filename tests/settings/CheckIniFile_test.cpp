#include <gtest/gtest.h>

#include "FakeAdapterSource.h"
#include "TestSupport.h"
#include "settings/CheckIniFile.h"
#include "settings/IniSections.h"

class CheckIniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateIniSections();
        _file = _dir.File(L"corvale5.ini");
        SetIniFilePath(_file);
    }
    TESTS::ScopedAdapterSource _scoped{std::make_shared<TESTS::FakeAdapterSource>()};
    TESTS::TempDir _dir;
    std::wstring _file;
};

TEST_F(CheckIniFileTest, MessagesForEachOutcome) {
    IniFile ini;
    std::wstring message;
    EXPECT_FALSE(SYSTEM::CheckIniFile(ini, message));
    EXPECT_EQ(message, L"設定ファイルが存在しません。");

    _dir.Write(L"corvale5.ini", "[Account]\r\nAccountType=5\r\n");
    EXPECT_TRUE(SYSTEM::CheckIniFile(ini, message));
    EXPECT_EQ(message, L"設定ファイルに必要なセクションを作成しました。\n無効な設定をコメントアウトしました。");
    EXPECT_TRUE(ini.HasCorvaleSection());  // made by the lookup-key repair

    EXPECT_TRUE(SYSTEM::CheckIniFile(ini, message));
    EXPECT_EQ(message, L"");

    SetFileAttributesW(_file.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(SYSTEM::CheckIniFile(ini, message));
    EXPECT_EQ(message, L"設定ファイルが読み取り専用です。");
    SetFileAttributesW(_file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(CheckIniFileTest, TheRepairKeepsAnHttpMacListUrlAndReplacesAnyOther) {
    IniFile ini;
    std::wstring message;
    const auto url = [this] {
        wchar_t text[512] = {};
        GetPrivateProfileStringW(L"Corvale", L"MacListUrl", L"(none)", text, 512, _file.c_str());
        return std::wstring(text);
    };
    _dir.Write(L"corvale5.ini", "[Corvale]\r\nMacListUrl=http://127.0.0.1:8080/oui.csv\r\n");
    EXPECT_TRUE(SYSTEM::CheckIniFile(ini, message));
    EXPECT_EQ(url(), L"http://127.0.0.1:8080/oui.csv");

    _dir.Write(L"corvale5.ini", "[Corvale]\r\nMacListUrl=\\\\server\\share\\oui.csv\r\n");
    EXPECT_TRUE(SYSTEM::CheckIniFile(ini, message));
    EXPECT_EQ(url(), L"https://standards-oui.ieee.org/oui/oui.csv");
}
