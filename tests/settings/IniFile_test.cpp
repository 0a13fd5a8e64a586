#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "FakeAdapterSource.h"
#include "TestSupport.h"
#include "foundation/UniqueHandle.h"
#include "net/NbtController.h"
#include "settings/CheckIniFile.h"
#include "settings/IniFile.h"
#include "settings/IniSections.h"
#include "settings/LookupSettings.h"
#include "settings/PasswordCipher.h"
#include "settings/ProfileIo.h"
#include "settings/SelConf.h"
#include "settings/ValueTree.h"

namespace {

// The text as the Japanese ANSI code page stores it.
std::string Cp932(const std::wstring& text) { return STRING::WideToMultiByte(text, 932); }

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No usable adapter: the adapter-dependent defaults are the seeds.
        _scoped = std::make_unique<TESTS::ScopedAdapterSource>(std::make_shared<TESTS::FakeAdapterSource>());
        CreateIniSections();
        _file = _dir.File(L"corvale5.ini");
        SetIniFilePath(_file);
    }

    std::wstring Write(const std::wstring& text) { return _dir.Write(L"corvale5.ini", Cp932(text)); }
    // Files in the folder other than the settings file.
    int StrayFiles() const {
        int count = 0;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW(_dir.File(L"*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return 0;
        do {
            std::wstring name = data.cFileName;
            if (name != L"." && name != L".." && name != L"corvale5.ini") ++count;
        } while (FindNextFileW(find, &data));
        FindClose(find);
        return count;
    }

    TESTS::TempDir _dir;
    std::wstring _file;
    std::unique_ptr<TESTS::ScopedAdapterSource> _scoped;
};

const wchar_t* const kBrokenFile =
    L"Stray=1\r\n"
    L"; corvale5 settings\r\n"
    L"[Corvale]\r\n"
    L"FindType=1\r\n"
    L"ThreadMax=5\r\n"
    L"LineMax=abc\r\n"
    L"findtype=2\r\n"
    L"FindType=2\r\n"
    L"; comment resets the mark\r\n"
    L"LineMax=40\r\n"
    L"HostInfoTimeOut=500\r\n"
    L"\r\n"
    L"Orphan line\r\n"
    L"[corvale]\r\n"
    L"X=1\r\n"
    L"[WindowPoint] ; main window\r\n"
    L"X=-10\r\n"
    L"STYLE=7\r\n"
    L"[Corvale] ; again\r\n"
    L"LineMax=30\r\n"
    L"\r\n"
    L"; note\r\n"
    L"[Account]\r\n"
    L"UserName=管理者\r\n"
    L"PassWord=plain\r\n"
    L"[Packet]\r\n"
    L"Mon_Filter_4_51=x\r\n"
    L"Mon_IP=2\r\n";

const wchar_t* const kRepairedFile =
    L";未定義キー\r\n"
    L";Stray=1\r\n"
    L"; corvale5 settings\r\n"
    L"[Corvale]\r\n"
    L"FindType=1\r\n"
    L";設定値エラー\r\n"
    L";ThreadMax=5\r\n"
    L"ThreadMax=256\r\n"
    L";LineMax=abc\r\n"
    L"LineMax=30\r\n"
    L";未定義キー\r\n"
    L";findtype=2\r\n"
    L";重複キー\r\n"
    L";FindType=2\r\n"
    L"; comment resets the mark\r\n"
    L";重複キー\r\n"
    L";LineMax=40\r\n"
    L"HostInfoTimeOut=500\r\n"
    L"\r\n"
    L";未定義キー\r\n"
    L";Orphan line\r\n"
    L";未定義セクション\r\n"
    L";[corvale]\r\n"
    L";X=1\r\n"
    L"[WindowPoint]\r\n"
    L"X=-10\r\n"
    L";設定値エラー\r\n"
    L";STYLE=7\r\n"
    L"STYLE=0\r\n"
    L";重複セクション\r\n"
    L";[Corvale] ; again\r\n"
    L";LineMax=30\r\n"
    L"\r\n"
    L";; note\r\n"
    L"[Account]\r\n"
    L"UserName=管理者\r\n"
    L"PassWord=plain\r\n"
    L"[Packet]\r\n"
    L";未定義キー\r\n"
    L";Mon_Filter_4_51=x\r\n"
    L";設定値エラー\r\n"
    L";Mon_IP=2\r\n"
    L"Mon_IP=0\r\n";

}  // namespace

TEST_F(IniFileTest, RepairCommentsOutBrokenLinesIntoAGoldenFile) {
    ASSERT_EQ(GetACP(), 932u) << "the tests expect the Japanese ANSI code page";
    Write(kBrokenFile);
    EXPECT_EQ(IniFile().Repair(), IniFile::REPAIRED);
    EXPECT_EQ(TESTS::ReadBytes(_file), Cp932(kRepairedFile));
    EXPECT_EQ(StrayFiles(), 0);
    // The repaired file is clean: a second repair changes nothing.
    EXPECT_EQ(IniFile().Repair(), IniFile::VALID_OK);
    EXPECT_EQ(TESTS::ReadBytes(_file), Cp932(kRepairedFile));
}

TEST_F(IniFileTest, CleanFileStaysByteIdentical) {
    // Only an undefined empty section, a repeated empty section and stray
    // lines: nothing a key needs, so the file is left alone. LF line ends and
    // no final line end stay as they are.
    const std::string clean = Cp932(
        L"[Corvale]\nThreadMax=300\nAddResult=1\n=no key\n[Unknown]\n[Corvale]\nstray text\n\n[Account]\nUserName=管理者\n"
        L"[SearchRange]\nRngeIpv4_1=0,192.168.0.0/24\nRngeIpv6_2=1,fe80::1-fe80::ff");
    _dir.Write(L"corvale5.ini", clean);
    EXPECT_EQ(IniFile().Repair(), IniFile::VALID_OK);
    EXPECT_EQ(TESTS::ReadBytes(_file), clean);
    EXPECT_EQ(StrayFiles(), 0);
}

TEST_F(IniFileTest, LongLinesAreReadWhole) {
    std::wstring group(6000, L'g');
    Write(L"[WindowsSearch]\r\nGROUP=" + group + L"\r\nFindWkgrpFunc=0\r\n");
    EXPECT_EQ(IniFile().Repair(), IniFile::REPAIRED);
    EXPECT_EQ(TESTS::ReadBytes(_file), Cp932(L"[WindowsSearch]\r\nGROUP=" + group +
                                             L"\r\n;設定値エラー\r\n;FindWkgrpFunc=0\r\nFindWkgrpFunc=1\r\n"));
}

TEST_F(IniFileTest, StatesThatStopTheRepair) {
    EXPECT_EQ(IniFile().Repair(), IniFile::MISSING);

    Write(L"[Corvale]\r\nThreadMax=5\r\n");
    const std::string before = TESTS::ReadBytes(_file);
    ASSERT_TRUE(SetFileAttributesW(_file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(IniFile().CheckFile(), IniFile::READ_ONLY);
    EXPECT_EQ(IniFile().Repair(), IniFile::READ_ONLY);
    EXPECT_EQ(TESTS::ReadBytes(_file), before);
    SetFileAttributesW(_file.c_str(), FILE_ATTRIBUTE_NORMAL);

    // A name too long for the file object is refused as no name.
    SetIniFilePath(_dir.File(std::wstring(300, L'n') + L".ini"));
    EXPECT_EQ(IniFile().path, L"");
    EXPECT_EQ(IniFile().Repair(), IniFile::NO_NAME);
}

TEST_F(IniFileTest, NothingIsLostWhenTheReplaceFails) {
    Write(kBrokenFile);
    const std::string before = TESTS::ReadBytes(_file);
    bool called = false;
    SYSTEM::ScopedSlot<IniFile::ReplaceSlot> failing([&](const std::wstring& repaired, const std::wstring& target) {
        called = true;
        EXPECT_EQ(target, _file);
        EXPECT_EQ(TESTS::ReadBytes(repaired), Cp932(kRepairedFile));  // complete before the replace
        return false;
    });
    TESTS::TraceCapture trace;
    EXPECT_EQ(IniFile().Repair(), IniFile::FAILED);
    EXPECT_TRUE(called);
    EXPECT_NE(trace.Text().find(L"置き換え失敗"), std::wstring::npos);
    EXPECT_EQ(TESTS::ReadBytes(_file), before);
    EXPECT_EQ(StrayFiles(), 0);
}

TEST_F(IniFileTest, ARepairThatMayNotReplaceFindsTheFaultsAndLeavesTheFile) {
    Write(kBrokenFile);
    const std::string before = TESTS::ReadBytes(_file);
    EXPECT_EQ(IniFile().Repair(false), IniFile::REPAIRED);
    EXPECT_EQ(TESTS::ReadBytes(_file), before);
    EXPECT_EQ(StrayFiles(), 0);
    EXPECT_EQ(IniFile().Repair(), IniFile::REPAIRED);
    EXPECT_EQ(TESTS::ReadBytes(_file), Cp932(kRepairedFile));
}

TEST_F(IniFileTest, FilesTheRewriteWouldDamageAreLeftAloneAndTheLineIsNamed) {
    // A NUL inside a line, or a byte that is no text of the code page (a
    // lead byte without its trail): a rewrite could not keep those lines.
    struct Case {
        std::string bytes;
        int line;  // the first line that cannot be carried
    };
    const Case cases[] = {
        {std::string("[Corvale]\r\nThreadMax=5\r\nGROUP=a\0b\r\n", 35), 3},
        {"[WindowsSearch]\r\nGROUP=\x82\r\nFindWkgrpFunc=0\r\nEnumNtwkDeviceName=\x81\r\n", 2},
    };
    for (const Case& c : cases) {
        _dir.Write(L"corvale5.ini", c.bytes);
        TESTS::TraceCapture trace;
        IniFile ini;
        EXPECT_EQ(ini.Repair(), IniFile::OTHER_FAILURE);
        EXPECT_EQ(ini.unconvertibleLine, c.line);
        EXPECT_EQ(SYSTEM::IniResultMessage(ini, IniFile::OTHER_FAILURE),
                  L"設定の読み込みに失敗しました。\n" + std::to_wstring(c.line) + L"行目に変換できない文字があります。");
        EXPECT_NE(trace.Text().find(_file + L" " + std::to_wstring(c.line) + L"行目"), std::wstring::npos)
            << trace.Text();
        EXPECT_EQ(TESTS::ReadBytes(_file), c.bytes);
        EXPECT_EQ(StrayFiles(), 0);
    }
    // Such a line does not stop a file that needs no rewrite.
    _dir.Write(L"corvale5.ini", "[WindowsSearch]\r\nGROUP=\x82\r\n");
    IniFile clean;
    EXPECT_EQ(clean.Repair(), IniFile::VALID_OK);
    EXPECT_EQ(SYSTEM::IniResultMessage(clean, IniFile::FAILED), L"設定の読み込みに失敗しました。");
}

TEST_F(IniFileTest, TheCheckFindsWhatTheRepairWouldChangeAndWritesNothing) {
    struct Case {
        std::string bytes;
        IniFile::VALIDATED result;
    };
    const Case cases[] = {
        {Cp932(kBrokenFile), IniFile::REPAIRED},
        {Cp932(kRepairedFile), IniFile::VALID_OK},
        {"[IpSearch]\r\nIPTYPE=2\r\n", IniFile::REPAIRED},
        {"[Corvale]\r\nNoSuchKey=\x81\x20\r\n", IniFile::OTHER_FAILURE},
    };
    for (const Case& c : cases) {
        for (bool readOnly : {false, true}) {
            _dir.Write(L"corvale5.ini", c.bytes);
            if (readOnly) SetFileAttributesW(_file.c_str(), FILE_ATTRIBUTE_READONLY);
            EXPECT_EQ(IniFile().Check(), c.result) << c.bytes << readOnly;
            SetFileAttributesW(_file.c_str(), FILE_ATTRIBUTE_NORMAL);
            EXPECT_EQ(TESTS::ReadBytes(_file), c.bytes);
            EXPECT_EQ(StrayFiles(), 0);
        }
    }
    // Another file than the settings file is checked by its own name.
    IniFile other;
    other.path = _dir.Write(L"other.ini", "[Corvale]\r\nFindType=3\r\n");
    EXPECT_EQ(other.Check(), IniFile::REPAIRED);
    other.path = _dir.File(L"missing.ini");
    EXPECT_EQ(other.Check(), IniFile::MISSING);
}

TEST_F(IniFileTest, ResultFlagsGetDefaultsThatSettle) {
    Write(L"[Corvale]\r\nAddResult=\r\nOverwriteResult=2\r\n");
    EXPECT_EQ(IniFile().Repair(), IniFile::REPAIRED);
    const std::string repaired =
        Cp932(L"[Corvale]\r\n;設定値エラー\r\n;AddResult=\r\nAddResult=0\r\n;OverwriteResult=2\r\nOverwriteResult=1\r\n");
    EXPECT_EQ(TESTS::ReadBytes(_file), repaired);
    EXPECT_EQ(IniFile().Repair(), IniFile::VALID_OK);
    EXPECT_EQ(TESTS::ReadBytes(_file), repaired);
}

TEST_F(IniFileTest, BrokenCaptureFiltersAreCommentedOutWithoutADefault) {
    // No adapter here, so an empty adapter name has no default either.
    Write(L"[Packet]\r\nMon_Filter_4_1=0,srcip,10.0.0.0/8\r\nMon_Filter_4_2=0,srcip,nonsense\r\n"
          L"Mon_Filter_6_ndis_3=\r\nMon_NIC=\r\nMon_Cap=1\r\n");
    EXPECT_EQ(IniFile().Repair(), IniFile::REPAIRED);
    const std::string repaired = Cp932(L"[Packet]\r\nMon_Filter_4_1=0,srcip,10.0.0.0/8\r\n;設定値エラー\r\n"
                                       L";Mon_Filter_4_2=0,srcip,nonsense\r\n;Mon_Filter_6_ndis_3=\r\n;Mon_NIC=\r\n"
                                       L"Mon_Cap=1\r\n");
    EXPECT_EQ(TESTS::ReadBytes(_file), repaired);
    // The repair settles: nothing is added again.
    EXPECT_EQ(IniFile().Repair(), IniFile::VALID_OK);
    EXPECT_EQ(TESTS::ReadBytes(_file), repaired);
}

TEST_F(IniFileTest, FileHeldOpenByAnotherProgramIsNotLost) {
    // Another program reads the file and does not let it be replaced: the
    // real replace step fails.
    Write(kBrokenFile);
    const std::string before = TESTS::ReadBytes(_file);
    SYSTEM::UniqueHandle held(CreateFileW(_file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    EXPECT_EQ(IniFile().Repair(), IniFile::FAILED);
    held.reset();
    EXPECT_EQ(TESTS::ReadBytes(_file), before);
    EXPECT_EQ(StrayFiles(), 0);
    // Released, the same repair goes through.
    EXPECT_EQ(IniFile().Repair(), IniFile::REPAIRED);
    EXPECT_EQ(TESTS::ReadBytes(_file), Cp932(kRepairedFile));
}

TEST_F(IniFileTest, HasCorvaleSectionFollowsTheHeaderRule) {
    EXPECT_THROW(IniFile().HasCorvaleSection(), IniFile::VALIDATED);
    Write(L"[corvale]\r\n[Corvale ]\r\n");
    EXPECT_FALSE(IniFile().HasCorvaleSection());
    Write(L"[Account]\r\n[Corvale] ; general\r\n");
    EXPECT_TRUE(IniFile().HasCorvaleSection());
    // The name ends at the first "]" and holds no "["; a stray line
    // terminator after the header makes it no header.
    const std::pair<const wchar_t*, bool> headers[] = {
        {L"[Corvale]x]y\r\n", true},  {L"[Corvale]]\r\n", true}, {L"[Corvale[x]\r\n", false},
        {L"[]Corvale]\r\n", false},   {L"[Corvale]\r", false},    {L"[Corvale]\ra\r\n", false},
    };
    for (const auto& [text, header] : headers) {
        Write(text);
        EXPECT_EQ(IniFile().HasCorvaleSection(), header) << text;
    }
}

// The load and save commands set the path on the window's thread while
// workers make their IniFile objects: each read gives one of the paths whole.
TEST_F(IniFileTest, ThePathIsReadWholeWhileAnotherThreadSetsIt) {
    const std::wstring paths[] = {_dir.File(L"a.ini"), _dir.File(std::wstring(150, L'b') + L".ini")};
    SetIniFilePath(paths[0]);
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        for (unsigned i = 0; !stop; ++i) SetIniFilePath(paths[i % 2]);
    });
    int torn = 0;
    for (int i = 0; i < 400000; ++i) {
        const std::wstring path = i % 2 ? GetIniFilePath() : IniFile().path;
        if (path != paths[0] && path != paths[1]) ++torn;
    }
    stop = true;
    setter.join();
    EXPECT_EQ(torn, 0);
}

// Found by the fuzz run: a settings file with a line of 70,000 characters
// took minutes (the header check backtracked over the line) or ran out of
// stack. Every check now gives the same outcome for a long line as for a
// short one, in one scan.
TEST_F(IniFileTest, LinesOfAnyLengthGiveTheOutcomeOfShortOnes) {
    struct Case {
        const wchar_t* before;
        const wchar_t* piece;  // repeated
        const wchar_t* after;
    };
    const Case cases[] = {
        {L"[Corvale]\r", L"a:,.", L"\r\n[Account]\r\n"},
        {L"[WindowPoint]\r\nMonitors=", L"1,", L"1\r\n"},
        {L"[WindowPoint]\r\nX=", L"1", L"\r\n"},
        {L"[SearchRange]\r\nRngeIpv4_", L"1", L"=1,127.0.0.1\r\n"},
        {L"[Packet]\r\nMon_Filter_4_", L"1", L"=0,0,10.0.0.1\r\n"},
        {L"[Account]\r\nPassWord=\u203B\uFF1A", L"A", L"\r\n"},
    };
    for (const auto& c : cases) {
        auto text = [&](size_t repeat) {
            std::wstring t = c.before;
            for (size_t i = 0; i < repeat; ++i) t += c.piece;
            return t + c.after;
        };
        Write(text(4));
        const auto shortOutcome = IniFile().Check();
        Write(text(70000 / wcslen(c.piece)));
        EXPECT_EQ(IniFile().Check(), shortOutcome) << c.before;
    }
}

TEST_F(IniFileTest, WritesSkipUnchangedValues) {
    IniFile ini;
    ini.section = L"Corvale";
    EXPECT_EQ(ini.WriteString(L"ThreadMax", L"256"), 1);  // the default of a missing key
    EXPECT_EQ(TESTS::ReadBytes(_file), "[Corvale]\r\n");   // created with the header only
    EXPECT_EQ(ini.WriteInt(L"LineMax", 30), 1);
    EXPECT_EQ(ini.ReadString(L"LineMax"), L"");
    EXPECT_NE(ini.WriteInt(L"LineMax", 30, true), 0);
    EXPECT_EQ(ini.ReadString(L"LineMax"), L"30");
    const std::string written = TESTS::ReadBytes(_file);
    EXPECT_EQ(ini.WriteString(L"LineMax", L"30"), 1);
    EXPECT_EQ(TESTS::ReadBytes(_file), written);
}

TEST_F(IniFileTest, AResultFlagDifferentFromTheDefaultOfTheSearchIsWritten) {
    // A missing key reads as the search configuration's default: writing
    // any other value must reach the file.
    Write(L"[Corvale]\r\n");
    IniFile ini;
    ini.section = L"Corvale";
    EXPECT_NE(ini.WriteString(L"OverwriteResult", L"0"), 0);
    EXPECT_EQ(ini.ReadString(L"OverwriteResult"), L"0");
    EXPECT_FALSE(SelConf(LoadIniAsObjectVar(_file)).OverwriteResult()->Value());
    // Its default is not written, and is what the search reads.
    Write(L"[Corvale]\r\n");
    EXPECT_EQ(ini.WriteString(L"OverwriteResult", L"1"), 1);
    EXPECT_EQ(TESTS::ReadBytes(_file), "[Corvale]\r\n");
    EXPECT_TRUE(SelConf(LoadIniAsObjectVar(_file)).OverwriteResult()->Value());
}

TEST_F(IniFileTest, AHandWrittenPlainPasswordIsKeptByTheRepair) {
    const std::string file = Cp932(L"[Account]\r\nAccountType=1\r\nUserName=admin\r\nPassWord=秘密 pass|1\r\n");
    _dir.Write(L"corvale5.ini", file);
    EXPECT_EQ(IniFile().Repair(), IniFile::VALID_OK);
    EXPECT_EQ(TESTS::ReadBytes(_file), file);
    EXPECT_EQ(IniFile().GetPassword(), L"秘密 pass|1");
}

TEST_F(IniFileTest, KeyCaseVariantsAreNotKeysOfTheSchema) {
    // The schema compares keys exactly while the profile calls do not: a
    // case variant is no key of the section, so even its default is written.
    IniFile ini;
    ini.section = L"Corvale";
    EXPECT_EQ(ini.WriteString(L"LineMax", L"30"), 1);
    EXPECT_EQ(TESTS::ReadBytes(_file), "[Corvale]\r\n");
    EXPECT_NE(ini.WriteString(L"linemax", L"30"), 0);
    EXPECT_EQ(TESTS::ReadBytes(_file), "[Corvale]\r\nlinemax=30\r\n");
    // The profile read finds it under any case.
    EXPECT_EQ(ini.ReadString(L"LINEMAX"), L"30");
    // A section name in another case is not in the registry: always written.
    ini.section = L"corvale";
    EXPECT_NE(ini.WriteString(L"ThreadMax", L"256"), 0);
    EXPECT_NE(TESTS::ReadBytes(_file).find("ThreadMax=256"), std::string::npos);
}

TEST_F(IniFileTest, LookupKeysAreRepairedAndLoaded) {
    LoadLookupSettings();  // no file yet: it is made with the defaults
    EXPECT_EQ(IniFile().CheckFile(), IniFile::VALID_OK);
    EXPECT_EQ(SYSTEM::ForwardLookupTimeout(), 1000);
    EXPECT_EQ(SYSTEM::ReverseLookupTimeout(), 3000);
    Write(L"[Account]\r\nAccountType=1\r\n");
    IP::NbtController::GetInstance().SetLimit(99);
    LoadLookupSettings();
    IniFile ini;
    ini.section = L"Corvale";
    EXPECT_EQ(ini.ReadString(L"ForwardLookupTimeout"), L"1000");
    EXPECT_EQ(ini.ReadString(L"ReverseLookupTimeout"), L"3000");
    EXPECT_EQ(ini.ReadString(L"NbtstatMultipleMax"), L"0");
    EXPECT_EQ(ini.ReadString(L"HostInfoTimeOut"), L"1000");
    EXPECT_EQ(IP::NbtController::GetInstance().GetLimit(), 0u);

    Write(L"[Corvale]\r\nForwardLookupTimeout=0\r\nReverseLookupTimeout=2500\r\nNbtstatMultipleMax=7\r\n"
          L"HostInfoTimeOut=10\r\n");
    LoadLookupSettings();
    EXPECT_EQ(SYSTEM::ForwardLookupTimeout(), 1000);
    EXPECT_EQ(SYSTEM::ReverseLookupTimeout(), 2500);
    EXPECT_EQ(IP::NbtController::GetInstance().GetLimit(), 7u);
    EXPECT_EQ(ini.ReadString(L"HostInfoTimeOut"), L"10");
}

TEST_F(IniFileTest, PasswordIsReadWithTheConfiguredKey) {
    std::wstring stored = L"パスワード1";
    ASSERT_TRUE(SYSTEM::EncryptPassword(stored));
    Write(L"[Account]\r\nPassWord=" + stored + L"\r\n");
    EXPECT_EQ(IniFile().GetPassword(), L"パスワード1");

    std::wstring other = L"secret";
    ASSERT_TRUE(SYSTEM::EncryptPassword(other, L"site key"));
    Write(L"[Account]\r\nPassWordKey=site key\r\nPassWord=" + other + L"\r\n");
    EXPECT_EQ(IniFile().GetPasswordKey(), L"site key");
    EXPECT_EQ(IniFile().GetPassword(), L"secret");
    // The key is a setting of its own: the repair keeps it.
    EXPECT_EQ(IniFile().Repair(), IniFile::VALID_OK);

    Write(L"[Account]\r\nPassWord=plain text\r\n");
    EXPECT_EQ(IniFile().GetPassword(), L"plain text");
}
