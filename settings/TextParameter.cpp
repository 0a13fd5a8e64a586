#include "settings/TextParameter.h"

#include "net/HostNameCheck.h"
#include "net/IPAddrConverter.h"

bool SelPingTargetParameter::IsValid() const {
    if (value.size() > maxLength) return false;
    std::wstring text = value.substr(0, value.find(L'\0'));
    if (IP::IPAddr(text, IP::PAD_NONE).IsValid()) return true;
    return IP::IsValidHostName(text);
}
