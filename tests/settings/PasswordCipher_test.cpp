#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/PasswordCipher.h"

namespace {

std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

std::string Hex(const std::vector<BYTE>& bytes) {
    std::string out;
    char digits[3];
    for (BYTE b : bytes) {
        snprintf(digits, sizeof(digits), "%02X", b);
        out += digits;
    }
    return out;
}

// Published RC4 vectors, and a stored password under the default key.
struct Vector {
    std::string key, plain, cipher;
};
const std::vector<Vector> kVectors = {
    {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
    {"Wiki", "pedia", "1021BF0420"},
    {"Secret", "Attack at dawn", "45A01F645FC35B383552544B9BF5"},
};

}  // namespace

TEST(PasswordCipher, OwnRc4MatchesKnownAnswers) {
    for (const auto& v : kVectors) {
        auto plain = Bytes(v.plain);
        EXPECT_EQ(Hex(SYSTEM::Rc4Transform(Bytes(v.key), plain.data(), plain.size())), v.cipher) << v.key;
    }
}

TEST(PasswordCipher, BCryptRc4MatchesKnownAnswersWhereTheProviderHasIt) {
    SYSTEM::BCryptRc4 probe(Bytes("Key"));
    if (!probe.Open()) {
        // Wine's provider lacks RC4; the program's own RC4 serves then.
        EXPECT_NE(probe.OpenStatus(), 0);
        GTEST_SKIP() << "BCrypt has no RC4 here (status " << std::hex << probe.OpenStatus() << ")";
    }
    for (const auto& v : kVectors) {
        SYSTEM::BCryptRc4 rc4(Bytes(v.key));
        auto plain = Bytes(v.plain);
        std::vector<BYTE> out;
        ASSERT_TRUE(rc4.Encrypt(plain.data(), static_cast<ULONG>(plain.size()), out));
        EXPECT_EQ(Hex(out), v.cipher);
        std::vector<BYTE> back;
        ASSERT_TRUE(rc4.Decrypt(out.data(), static_cast<ULONG>(out.size()), back));
        EXPECT_EQ(back, plain);
    }
}

TEST(PasswordCipher, StoredFormRoundTripsWithAKnownAnswer) {
    std::wstring text = L"abc";
    ASSERT_TRUE(SYSTEM::EncryptPassword(text));
    // The marker, then (3 + 1) * 4 digits: RC4 under "mosaic_plum" and its zero.
    EXPECT_EQ(text, L"※：860248C76B6B9FAB");
    std::wstring again = L"abc";
    SYSTEM::EncryptPassword(again);
    EXPECT_EQ(again, text);
    ASSERT_TRUE(SYSTEM::DecryptPassword(text));
    EXPECT_EQ(text, L"abc");

    std::wstring japanese = L"パスワード1";
    ASSERT_TRUE(SYSTEM::EncryptPassword(japanese));
    EXPECT_EQ(japanese, L"※：363293F7E75B639BA7876DD46680");
    ASSERT_TRUE(SYSTEM::DecryptPassword(japanese));
    EXPECT_EQ(japanese, L"パスワード1");

    std::wstring keyed = L"abc";
    ASSERT_TRUE(SYSTEM::EncryptPassword(keyed, L"another key"));
    EXPECT_NE(keyed, L"※：860248C76B6B9FAB");
    ASSERT_TRUE(SYSTEM::DecryptPassword(keyed, L"another key"));
    EXPECT_EQ(keyed, L"abc");
}

TEST(PasswordCipher, PlainAndEmptyValues) {
    std::wstring empty;
    EXPECT_TRUE(SYSTEM::EncryptPassword(empty));
    EXPECT_EQ(empty, L"");
    // Blanks and "|" are no digits: such a value is a plain password too.
    for (const wchar_t* plain : {L"", L"password", L"※：abcd", L"※：XYZ", L"※：0A | 1F"}) {
        std::wstring text = plain;
        EXPECT_TRUE(SYSTEM::DecryptPassword(text));
        EXPECT_EQ(text, plain);
    }
    // More than 1,024 cipher bytes is no value of ours: a plain password.
    std::wstring tooLong = L"※：" + std::wstring(2050, L'A');
    EXPECT_TRUE(SYSTEM::DecryptPassword(tooLong));
    EXPECT_EQ(tooLong, L"※：" + std::wstring(2050, L'A'));
    EXPECT_TRUE(SYSTEM::IsHexText(L"※：0A1F"));
    EXPECT_FALSE(SYSTEM::IsHexText(L"※：0A | 1F"));
    EXPECT_FALSE(SYSTEM::IsHexText(L"※：0A1F "));
    EXPECT_FALSE(SYSTEM::IsHexText(L"※：0a1f"));
    EXPECT_FALSE(SYSTEM::IsHexText(L"※："));
    EXPECT_FALSE(SYSTEM::IsHexText(L"0A1F"));
    EXPECT_FALSE(SYSTEM::IsHexText(L"※"));
}
