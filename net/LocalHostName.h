#pragma once
// The local computer's host name (gethostname), behind a replaceable source
// so that tests can give the machine another name.

#include <memory>
#include <string>

#include "foundation/ServiceSlot.h"

namespace IP {

class LocalNameSource {
public:
    virtual ~LocalNameSource() = default;
    // False when the name cannot be read.
    virtual bool HostName(std::wstring& name) = 0;
};

// gethostname, converted from the ANSI code page.
class PlatformLocalNameSource : public LocalNameSource {
public:
    bool HostName(std::wstring& name) override;
};

// The local name every caller uses: the platform's unless a test put others in.
using LocalNameSlot = SYSTEM::ServiceSlot<LocalNameSource, PlatformLocalNameSource>;
inline std::shared_ptr<LocalNameSource> CurrentLocalNameSource() { return LocalNameSlot::Current(); }

}  // namespace IP
