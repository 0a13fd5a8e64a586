#pragma once
// What the host detail window's send group reaches outside itself: the
// magic packet, the remote shutdown, the message window and whether the
// system's message command is there. Each stands behind a slot so that the
// window can be driven without sending anything.

#include <functional>
#include <string>

#include "foundation/ServiceSlot.h"

namespace HOSTDETAIL {

// Result codes of a wake-up or a shutdown, and their texts (3: unresolved
// picks between the two host texts; 9-11 take the system error number).
std::wstring HostResultText(int code, unsigned long error, bool unresolved);

// "-", "" and anything but six groups split at "-" name no MAC address.
bool IsWakeOnLanTarget(const std::wstring& macText);

struct SendSeam {
    using Value = std::shared_ptr<struct SendActions>;
    static Value Default();
};

struct SendActions {
    virtual ~SendActions() = default;
    // 1 sent, 2 failed.
    virtual int SendMagicPacket(const std::wstring& macText) = 0;
    // 4 to 8; password null: the running user's own credentials.
    virtual int ShutdownHost(const std::wstring& host, const std::wstring& user, const wchar_t* password) = 0;
    // Opens (or activates) the message window with the target and user.
    virtual void OpenMessageSend(const std::wstring& target, const std::wstring& user) = 0;
    // Whether the system's message command can be used.
    virtual bool MessageCommandAvailable() = 0;
};

using SendSlot = SYSTEM::Slot<SendSeam>;
inline std::shared_ptr<SendActions> CurrentSendActions() { return SendSlot::Current(); }

}  // namespace HOSTDETAIL
