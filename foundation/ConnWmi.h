#pragma once
// A connection to the WMI namespace root\cimv2 of this computer or of a
// remote host, and the reading of named text properties of query results.
// Every failure leaves a state code with a fixed text for the user.

#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "foundation/ServiceSlot.h"

struct IWbemLocator;
struct IWbemServices;
struct IEnumWbemClassObject;
struct IWbemClassObject;

namespace SYSTEM {

// The enumerator's Next for one object, replaceable for tests.
struct WmiNextSeam;
HRESULT PlatformWmiNext(IEnumWbemClassObject* enumerator, LONG timeoutMs, IWbemClassObject** object, ULONG* returned);
using WmiNextSlot = Slot<FunctionSeam<WmiNextSeam, HRESULT(IEnumWbemClassObject*, LONG, IWbemClassObject**, ULONG*),
                                      &PlatformWmiNext>>;

class ConnWmi {
public:
    enum ConnState {
        STATE_OK = 0,
        STATE_NO_CREDENTIALS = 1,
        STATE_COM_INIT = 2,
        STATE_SECURITY = 3,
        STATE_LOCATOR = 4,
        STATE_CONNECT = 5,
        STATE_PROXY = 6,
        STATE_QUERY = 7,
        STATE_ENUM_PROXY = 8,
    };
    // How long one result of a query may take before the query counts as
    // failed (a host that stops answering must not hold its caller for ever).
    static constexpr DWORD kDefaultNextTimeoutMs = 30000;

    ConnWmi() = default;
    ~ConnWmi();
    ConnWmi(const ConnWmi&) = delete;
    ConnWmi& operator=(const ConnWmi&) = delete;

    // host "" is this computer. `useOwnCredentials`: connect as the running
    // user; otherwise user and password must be given (null: not given,
    // "" counts as given). True on success; State() says why not.
    bool Connect(const std::wstring& host, bool useOwnCredentials, const wchar_t* user = nullptr,
                 const wchar_t* password = nullptr);
    // Runs a WQL query; each property of `values` (name to text) receives
    // the text of the last object returned; a property that cannot be read
    // keeps its value. False (state 7 or 8) when the query fails, a result
    // does not come within the time-out or the enumeration fails.
    bool Query(const std::wstring& wql, std::map<std::wstring, std::wstring>& values);
    // Releases the interfaces; after a successful Connect it also ends the
    // COM use of the thread that connected (call it on that thread).
    void Release();

    int State() const { return _state; }
    std::wstring GetErrorText() const { return ErrorText(_state); }
    static std::wstring ErrorText(int state);
    // The domain and user that a remote connection passes for `userName`.
    static void SplitUser(const std::wstring& userName, const std::wstring& host, std::wstring& domain,
                          std::wstring& user);

    DWORD nextTimeoutMs = kDefaultNextTimeoutMs;

private:
    void _release_interfaces();
    bool _fail(int state, bool uninitialize);

    int _state = STATE_OK;
    IWbemLocator* _locator = nullptr;
    IWbemServices* _services = nullptr;
    IEnumWbemClassObject* _enumerator = nullptr;
    bool _local = true;
    std::wstring _host;
    bool _comInitialised = false;
    std::wstring _domain, _user, _password;
    std::shared_ptr<COAUTHIDENTITY> _identity;
};

}  // namespace SYSTEM
