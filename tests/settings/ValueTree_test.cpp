#include <gtest/gtest.h>

#include <windows.h>

#include "TestSupport.h"
#include "settings/ValueTree.h"

namespace {

std::shared_ptr<ObjectVar> Section(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> keys) {
    auto s = std::make_shared<ObjectVar>();
    for (const auto& [k, v] : keys) s->SetText(k, v);
    return s;
}

}  // namespace

TEST(ValueTree, TextFormAndMemberOrder) {
    auto root = std::make_shared<ObjectVar>();
    EXPECT_EQ(root->ToText(), L"{}");
    root->SetObject(L"Corvale", Section({{L"FindType", L"0"}}));
    EXPECT_EQ(root->ToText(), L"{Corvale:{FindType:\"0\"}}");
    auto s = std::make_shared<ObjectVar>();
    s->SetText(L"b", L"1");
    s->SetText(L"a", L"say \"hi\"\\");
    s->SetText(L"b", L"2");  // replaced in place
    s->Remove(L"absent");
    EXPECT_EQ(s->ToText(), L"{b:\"2\",a:\"say \"hi\"\\\"}");
    s->Remove(L"b");
    s->SetText(L"b", L"3");  // appended again after removal
    EXPECT_EQ(s->ToText(), L"{a:\"say \"hi\"\\\",b:\"3\"}");
    EXPECT_EQ(s->Find(L"B"), nullptr);
    EXPECT_EQ(s->GetOrAdd(L"new"), nullptr);
    EXPECT_EQ(s->Size(), 3u);
}

TEST(ValueTree, CloneSetObjectAndEquality) {
    auto section = Section({{L"k", L"v"}});
    auto root = std::make_shared<ObjectVar>();
    root->SetObject(L"S", section);  // shared: later changes show
    section->SetText(L"k2", L"v2");
    EXPECT_EQ(root->ToText(), L"{S:{k:\"v\",k2:\"v2\"}}");
    auto copy = std::static_pointer_cast<ObjectVar>(root->Clone());
    root->Set(L"T", section);  // a deep copy
    section->SetText(L"k", L"changed");
    EXPECT_EQ(copy->ToText(), L"{S:{k:\"v\",k2:\"v2\"}}");
    EXPECT_EQ(root->Find(L"T")->ToText(), L"{k:\"v\",k2:\"v2\"}");

    EXPECT_TRUE(StrVar(L"a").Equals(StrVar(L"a")));
    EXPECT_FALSE(StrVar(L"a").Equals(StrVar(L"A")));
    EXPECT_FALSE(StrVar(L"{}").Equals(ObjectVar()));
    EXPECT_TRUE(ObjectVar().Equals(ObjectVar()));
    // Collections compare member identity: separate trees differ.
    EXPECT_FALSE(Section({{L"k", L"v"}})->Equals(*Section({{L"k", L"v"}})));
    auto same = std::make_shared<ObjectVar>();
    same->SetObject(L"S", section);
    auto other = std::make_shared<ObjectVar>();
    other->SetObject(L"S", section);
    EXPECT_TRUE(same->Equals(*other));
}

class IniTreeTest : public ::testing::Test {
protected:
    std::wstring Write(const std::string& text) { return _dir.Write(L"tree.ini", text); }
    TESTS::TempDir _dir;
};

TEST_F(IniTreeTest, LoadsEveryLineOfEverySection) {
    EXPECT_EQ(LoadIniAsObjectVar(_dir.File(L"missing.ini"))->ToText(), L"{}");
    auto file = Write("[A]\r\na=b=c\r\nempty=\r\nno equals\r\na=again\r\n[B]\r\nx=1\r\n");
    EXPECT_EQ(LoadIniAsObjectVar(file)->ToText(), L"{A:{a:\"again\",empty:\"\"},B:{x:\"1\"}}");
}

TEST_F(IniTreeTest, LargeSectionsAndManySectionsLoadWhole) {
    // More than 1,024 characters of key lines and of section names.
    std::string text = "[Big]\r\n";
    for (int i = 0; i < 200; ++i) text += "Key" + std::to_string(i) + "=value number " + std::to_string(i) + "\r\n";
    for (int i = 0; i < 150; ++i) text += "[Section_with_a_long_name_" + std::to_string(i) + "]\r\nk=v\r\n";
    auto tree = LoadIniAsObjectVar(Write(text));
    ASSERT_EQ(tree->Size(), 151u);
    EXPECT_EQ(GetIniText(tree, L"Big", L"Key199", L"?"), L"value number 199");
    EXPECT_EQ(std::static_pointer_cast<ObjectVar>(tree->Find(L"Big"))->Size(), 200u);
    EXPECT_EQ(GetIniText(tree, L"Section_with_a_long_name_149", L"k", L"?"), L"v");
}

TEST_F(IniTreeTest, SaveWritesOnlyChangedKeys) {
    const std::string original = "[Corvale]\r\nThreadMax=256\r\nLineMax=30\r\n[Other]\r\nkeep=1\r\n";
    auto file = Write(original);
    auto tree = LoadIniAsObjectVar(file);
    SaveObjectVarToIni(file, tree);
    EXPECT_EQ(TESTS::ReadBytes(file), original);  // nothing written

    std::static_pointer_cast<ObjectVar>(tree->Find(L"Corvale"))->SetText(L"LineMax", L"40");
    auto flags = std::make_shared<ObjectVar>();
    flags->SetText(L"__NEEDS_SEARCH", L"1");
    tree->SetObject(L"", flags);  // run-time flags never reach the file
    auto newSection = std::make_shared<ObjectVar>();
    newSection->SetText(L"Absent", L"");       // missing, equal to its default: not written
    newSection->SetText(L"Default", L"dflt");  // missing, equal to the given default: not written
    tree->SetObject(L"New", newSection);
    SaveObjectVarToIni(file, tree, [](const std::wstring& section, const std::wstring& key) {
        return section == L"New" && key == L"Default" ? std::wstring(L"dflt") : std::wstring();
    });
    EXPECT_EQ(TESTS::ReadBytes(file), "[Corvale]\r\nThreadMax=256\r\nLineMax=40\r\n[Other]\r\nkeep=1\r\n");

    newSection->SetText(L"Absent", L"now set");
    SaveObjectVarToIni(file, tree);
    EXPECT_EQ(GetIniText(LoadIniAsObjectVar(file), L"New", L"Absent", L""), L"now set");
}

TEST(ValueTree, GetIniTextNeedsTheRightKinds) {
    auto root = std::make_shared<ObjectVar>();
    root->SetText(L"Leaf", L"x");
    root->SetObject(L"S", Section({{L"k", L"v"}}));
    EXPECT_EQ(GetIniText(root, L"S", L"k", L"d"), L"v");
    EXPECT_EQ(GetIniText(root, L"S", L"K", L"d"), L"d");
    EXPECT_EQ(GetIniText(root, L"Leaf", L"k", L"d"), L"d");
    EXPECT_EQ(GetIniText(nullptr, L"S", L"k", L"d"), L"d");
}
