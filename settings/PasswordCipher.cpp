#include "settings/PasswordCipher.h"

#include <cstdio>
#include <algorithm>

namespace SYSTEM {

const wchar_t* const kPasswordMarker = L"\u203B\uFF1A";
const wchar_t* const kDefaultPasswordKey = L"mosaic_plum";

namespace {

constexpr NTSTATUS kStatusNotImplemented = static_cast<NTSTATUS>(0xC0000002L);
constexpr NTSTATUS kStatusNotFound = static_cast<NTSTATUS>(0xC0000225L);
constexpr NTSTATUS kStatusNotSupported = static_cast<NTSTATUS>(0xC00000BBL);
constexpr size_t kMaxCipherBytes = 1024;

bool LacksAlgorithm(NTSTATUS status) {
    return status == kStatusNotImplemented || status == kStatusNotFound || status == kStatusNotSupported;
}

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

}  // namespace

std::vector<BYTE> PasswordKeyBytes(const std::wstring& keyText) {
    std::vector<BYTE> bytes;
    for (wchar_t c : keyText) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>((c >> 8) & 0xFF));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

bool BCryptRc4::Open() {
    Release();
    _openStatus = BCryptOpenAlgorithmProvider(&_alg, BCRYPT_RC4_ALGORITHM, nullptr, 0);
    if (_openStatus < 0) {
        _alg = nullptr;
        return false;
    }
    DWORD objectLength = 0;
    ULONG got = 0;
    _openStatus = BCryptGetProperty(_alg, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectLength),
                                    sizeof(objectLength), &got, 0);
    if (_openStatus >= 0) {
        _keyObject.assign(objectLength, 0);
        _openStatus = BCryptGenerateSymmetricKey(_alg, &_keyHandle, _keyObject.data(), objectLength, _key.data(),
                                                 static_cast<ULONG>(_key.size()), 0);
    }
    if (_openStatus < 0) {
        _keyHandle = nullptr;
        Release();
        return false;
    }
    return true;
}

void BCryptRc4::Release() {
    if (_keyHandle) BCryptDestroyKey(_keyHandle);
    _keyHandle = nullptr;
    _keyObject.clear();
    if (_alg) BCryptCloseAlgorithmProvider(_alg, 0);
    _alg = nullptr;
}

bool BCryptRc4::_run(bool encrypt, const BYTE* data, ULONG size, std::vector<BYTE>& out) {
    if (!Open()) return false;
    auto call = encrypt ? BCryptEncrypt : BCryptDecrypt;
    std::vector<BYTE> input(data, data + size);
    ULONG needed = 0;
    NTSTATUS status = call(_keyHandle, input.data(), size, nullptr, nullptr, 0, nullptr, 0, &needed, 0);
    if (status < 0) {
        Release();
        throw status;
    }
    out.assign(needed, 0);
    ULONG written = 0;
    status = call(_keyHandle, input.data(), size, nullptr, nullptr, 0, out.data(), needed, &written, 0);
    Release();
    if (status < 0) throw status;
    out.resize(written);
    return true;
}

bool BCryptRc4::Encrypt(const BYTE* data, ULONG size, std::vector<BYTE>& out) { return _run(true, data, size, out); }
bool BCryptRc4::Decrypt(const BYTE* data, ULONG size, std::vector<BYTE>& out) { return _run(false, data, size, out); }

std::vector<BYTE> Rc4Transform(const std::vector<BYTE>& key, const BYTE* data, size_t size) {
    BYTE s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<BYTE>(i);
    if (!key.empty()) {
        BYTE j = 0;
        for (int i = 0; i < 256; ++i) {
            j = static_cast<BYTE>(j + s[i] + key[i % key.size()]);
            std::swap(s[i], s[j]);
        }
    }
    std::vector<BYTE> out(size);
    BYTE i = 0, j = 0;
    for (size_t n = 0; n < size; ++n) {
        i = static_cast<BYTE>(i + 1);
        j = static_cast<BYTE>(j + s[i]);
        std::swap(s[i], s[j]);
        out[n] = data[n] ^ s[static_cast<BYTE>(s[i] + s[j])];
    }
    return out;
}

bool Rc4Cipher(const std::vector<BYTE>& key, const std::vector<BYTE>& data, std::vector<BYTE>& out, bool decrypt) {
    try {
        BCryptRc4 rc4(key);
        ULONG size = static_cast<ULONG>(data.size());
        if (decrypt ? rc4.Decrypt(data.data(), size, out) : rc4.Encrypt(data.data(), size, out)) return true;
        if (!LacksAlgorithm(rc4.OpenStatus())) return false;
    } catch (...) {
        return false;
    }
    out = Rc4Transform(key, data.data(), data.size());
    return true;
}

bool EncryptPassword(std::wstring& text, const std::wstring& keyText) {
    if (text.empty()) return true;
    std::vector<BYTE> plain = PasswordKeyBytes(text);  // the units and one zero unit
    std::vector<BYTE> cipher;
    if (!Rc4Cipher(PasswordKeyBytes(keyText), plain, cipher)) return false;
    std::wstring stored = kPasswordMarker;
    wchar_t digits[3] = {};
    for (BYTE b : cipher) {
        swprintf(digits, 3, L"%02X", b);
        stored += digits;
    }
    text = stored;
    return true;
}

bool DecryptPassword(std::wstring& text, const std::wstring& keyText) {
    if (text.empty() || !IsHexText(text)) return true;
    std::wstring digits = text.substr(2);
    if (digits.size() / 2 > kMaxCipherBytes) return true;  // too long to be one of ours
    std::vector<BYTE> cipher;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        int high = HexValue(digits[i]), low = HexValue(digits[i + 1]);
        if (high < 0 || low < 0) return false;
        cipher.push_back(static_cast<BYTE>(high * 16 + low));
    }
    std::vector<BYTE> plain;
    if (!Rc4Cipher(PasswordKeyBytes(keyText), cipher, plain, true)) return false;
    std::wstring result;
    for (size_t i = 0; i + 1 < plain.size(); i += 2) {
        wchar_t c = static_cast<wchar_t>(plain[i] | (plain[i + 1] << 8));
        if (c == 0) break;
        result += c;
    }
    text = result;
    return true;
}

bool IsHexText(const std::wstring& text) {
    if (text.size() <= 2 || text.compare(0, 2, kPasswordMarker) != 0) return false;
    return std::all_of(text.begin() + 2, text.end(),
                       [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'); });
}

}  // namespace SYSTEM
