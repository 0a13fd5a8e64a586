#include "ConnWmi.h"

#include <objbase.h>
#include <wbemidl.h>

#include <mutex>

#include "foundation/ScopeExit.h"

namespace SYSTEM {

namespace {

// Wine's provider of this computer's classes fills its tables in the caller's
// process and breaks when two threads query at once: the queries of this
// computer take turns.
std::mutex& LocalQueryLock() {
    static std::mutex lock;
    return lock;
}

// A BSTR owned for the length of one call.
class Bstr {
public:
    explicit Bstr(const std::wstring& text) : _value(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(_value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    operator BSTR() const { return _value; }

private:
    BSTR _value;
};

}  // namespace

HRESULT PlatformWmiNext(IEnumWbemClassObject* enumerator, LONG timeoutMs, IWbemClassObject** object, ULONG* returned) {
    return enumerator->Next(timeoutMs, 1, object, returned);
}

ConnWmi::~ConnWmi() { Release(); }

std::wstring ConnWmi::ErrorText(int state) {
    switch (state) {
    case STATE_OK: return L"";
    case STATE_NO_CREDENTIALS: return L"ユーザ名またはパスワードが未設定です。";
    case STATE_COM_INIT: return L"COMライブラリの初期化に失敗しました。";
    case STATE_SECURITY: return L"セキュリティ関連情報の登録に失敗しました。";
    case STATE_LOCATOR: return L"COMオブジェクトの生成に失敗しました。";
    case STATE_CONNECT: return L"対象ホストへの接続に失敗しました。";
    case STATE_PROXY: return L"WMI接続セキュリティレベル設定に失敗しました。";
    case STATE_QUERY: return L"WQLの発行に失敗しました。";
    case STATE_ENUM_PROXY: return L"列挙情報のセキュリティレベル設定に失敗しました。";
    default: return L"不明なエラーが発生しました。";
    }
}

void ConnWmi::SplitUser(const std::wstring& userName, const std::wstring& host, std::wstring& domain,
                        std::wstring& user) {
    const size_t slash = userName.find(L'\\');
    if (slash == std::wstring::npos) {
        user = userName;
        domain = host;
    } else {
        domain = userName.substr(0, slash);
        user = userName.substr(slash + 1);
    }
}

void ConnWmi::_release_interfaces() {
    if (_enumerator) _enumerator->Release();
    if (_services) _services->Release();
    if (_locator) _locator->Release();
    _enumerator = nullptr;
    _services = nullptr;
    _locator = nullptr;
}

void ConnWmi::Release() {
    _release_interfaces();
    if (_comInitialised) {
        _comInitialised = false;
        CoUninitialize();
    }
}

bool ConnWmi::_fail(int state, bool uninitialize) {
    _state = state;
    if (uninitialize) Release();
    return false;
}

bool ConnWmi::Connect(const std::wstring& host, bool useOwnCredentials, const wchar_t* user, const wchar_t* password) {
    Release();
    if (!useOwnCredentials && (!user || !password)) return _fail(STATE_NO_CREDENTIALS, false);
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (hr != S_OK && hr != S_FALSE) return _fail(STATE_COM_INIT, false);
    _comInitialised = true;
    hr = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                              nullptr, EOAC_NONE, nullptr);
    if (hr != S_OK && hr != RPC_E_TOO_LATE) return _fail(STATE_SECURITY, true);
    hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                          reinterpret_cast<void**>(&_locator));
    if (FAILED(hr) || !_locator) return _fail(STATE_LOCATOR, true);

    const std::wstring path = host.empty() ? L"root\\cimv2" : L"\\\\" + host + L"\\root\\cimv2";
    _local = useOwnCredentials;
    _host = host;
    _identity = std::make_shared<COAUTHIDENTITY>();
    *_identity = COAUTHIDENTITY{};
    if (!_local) {
        SplitUser(user, host, _domain, _user);
        _password = password;
        _identity->User = reinterpret_cast<USHORT*>(_user.data());
        _identity->UserLength = static_cast<ULONG>(_user.size());
        _identity->Domain = reinterpret_cast<USHORT*>(_domain.data());
        _identity->DomainLength = static_cast<ULONG>(_domain.size());
        _identity->Password = reinterpret_cast<USHORT*>(_password.data());
        _identity->PasswordLength = static_cast<ULONG>(_password.size());
        _identity->Flags = SEC_WINNT_AUTH_IDENTITY_UNICODE;
    }
    {
        Bstr bpath(path);
        if (_local) {
            hr = _locator->ConnectServer(bpath, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &_services);
        } else {
            // The user as the domain-qualified name the server expects.
            Bstr buser(_domain.empty() ? _user : _domain + L"\\" + _user);
            Bstr bpassword(_password);
            hr = _locator->ConnectServer(bpath, buser, bpassword, nullptr, 0, nullptr, nullptr, &_services);
        }
    }
    if (FAILED(hr) || !_services) return _fail(STATE_CONNECT, true);
    hr = CoSetProxyBlanket(_services, RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_DEFAULT, COLE_DEFAULT_PRINCIPAL,
                           RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_IMP_LEVEL_IMPERSONATE,
                           _local ? nullptr : _identity.get(), EOAC_NONE);
    if (FAILED(hr)) return _fail(STATE_PROXY, true);
    _state = STATE_OK;
    return true;
}

bool ConnWmi::Query(const std::wstring& wql, std::map<std::wstring, std::wstring>& values) {
    if (_enumerator) {
        _enumerator->Release();
        _enumerator = nullptr;
    }
    if (!_services) return _fail(STATE_QUERY, false);
    std::unique_lock<std::mutex> turn(LocalQueryLock(), std::defer_lock);
    if (_host.empty()) turn.lock();
    HRESULT hr;
    {
        Bstr language(L"WQL");
        Bstr query(wql);
        hr = _services->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                  &_enumerator);
    }
    if (FAILED(hr) || !_enumerator) {
        if (_enumerator) _enumerator->Release();
        _enumerator = nullptr;
        return _fail(STATE_QUERY, false);
    }
    ScopeExit dropEnumerator([this] {
        if (_enumerator) _enumerator->Release();
        _enumerator = nullptr;
    });
    hr = CoSetProxyBlanket(_enumerator, RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_DEFAULT, COLE_DEFAULT_PRINCIPAL,
                           RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_IMP_LEVEL_IMPERSONATE,
                           _local ? nullptr : _identity.get(), EOAC_NONE);
    if (FAILED(hr)) return _fail(STATE_ENUM_PROXY, false);
    const auto next = WmiNextSlot::Current();
    for (;;) {
        IWbemClassObject* object = nullptr;
        ULONG returned = 0;
        hr = next(_enumerator, static_cast<LONG>(nextTimeoutMs), &object, &returned);
        // A result that did not come in time, or an enumeration that broke
        // off, fails the query: what was read is not the whole answer.
        if (hr == WBEM_S_TIMEDOUT || FAILED(hr)) {
            if (object) object->Release();
            return _fail(STATE_QUERY, false);
        }
        if (returned == 0 || !object) break;
        for (auto& [name, value] : values) {
            VARIANT v;
            VariantInit(&v);
            if (SUCCEEDED(object->Get(name.c_str(), 0, &v, nullptr, nullptr)) && v.vt == VT_BSTR && v.bstrVal)
                value.assign(v.bstrVal, SysStringLen(v.bstrVal));
            VariantClear(&v);
        }
        object->Release();
    }
    _state = STATE_OK;
    return true;
}

}  // namespace SYSTEM
