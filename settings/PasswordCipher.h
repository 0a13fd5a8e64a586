#pragma once
// The stored account password: RC4 over the UTF-16LE password and its
// terminating zero, written as "※：" followed by upper-case hexadecimal
// digits. A value without the marker is a plain password.
//
// The cipher runs through the system's BCrypt provider; where the provider
// has no RC4 (Wine answers STATUS_NOT_IMPLEMENTED), the program's own RC4
// gives the same bytes.

#include <windows.h>
#include <bcrypt.h>

#include <string>
#include <vector>

namespace SYSTEM {

// The marker in front of an enciphered value.
extern const wchar_t* const kPasswordMarker;
// The key text used when the settings name none.
extern const wchar_t* const kDefaultPasswordKey;

// The key material of a key text: its UTF-16LE units and one zero unit.
std::vector<BYTE> PasswordKeyBytes(const std::wstring& keyText);

// RC4 through BCrypt. Every Encrypt or Decrypt opens a fresh key, so each
// call starts the key stream from its beginning.
class BCryptRc4 {
public:
    explicit BCryptRc4(std::vector<BYTE> key) : _key(std::move(key)) {}
    ~BCryptRc4() { Release(); }
    BCryptRc4(const BCryptRc4&) = delete;
    BCryptRc4& operator=(const BCryptRc4&) = delete;

    // Opens the provider and generates the key; false when the provider
    // cannot be opened or the key not generated (OpenStatus tells why).
    bool Open();
    // Throw the failing BCrypt status (NTSTATUS) after a successful Open.
    bool Encrypt(const BYTE* data, ULONG size, std::vector<BYTE>& out);
    bool Decrypt(const BYTE* data, ULONG size, std::vector<BYTE>& out);
    void Release();
    NTSTATUS OpenStatus() const { return _openStatus; }

private:
    bool _run(bool encrypt, const BYTE* data, ULONG size, std::vector<BYTE>& out);

    std::vector<BYTE> _key;
    BCRYPT_ALG_HANDLE _alg = nullptr;
    BCRYPT_KEY_HANDLE _keyHandle = nullptr;
    std::vector<BYTE> _keyObject;
    NTSTATUS _openStatus = 0;
};

// The program's own RC4 (encipher and decipher are the same operation).
std::vector<BYTE> Rc4Transform(const std::vector<BYTE>& key, const BYTE* data, size_t size);
// RC4 through BCrypt, or the program's own where the provider lacks RC4.
// False when BCrypt failed otherwise.
bool Rc4Cipher(const std::vector<BYTE>& key, const std::vector<BYTE>& data, std::vector<BYTE>& out,
               bool decrypt = false);

// "" stays ""; otherwise the text becomes the stored form.
bool EncryptPassword(std::wstring& text, const std::wstring& keyText = kDefaultPasswordKey);
// A stored form becomes the password; a text that is not one stays as it is
// (true). False when deciphering failed.
bool DecryptPassword(std::wstring& text, const std::wstring& keyText = kDefaultPasswordKey);
// The marker followed by one or more upper-case hexadecimal digits.
bool IsHexText(const std::wstring& text);

}  // namespace SYSTEM
