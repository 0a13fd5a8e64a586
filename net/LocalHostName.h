#pragma once
// The local computer's host name (gethostname), behind a replaceable source
// so that tests can give the machine another name.

#include <memory>
#include <string>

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

std::shared_ptr<LocalNameSource> CurrentLocalNameSource();
// nullptr restores the platform's; returns the previous one.
std::shared_ptr<LocalNameSource> SetLocalNameSource(std::shared_ptr<LocalNameSource> source);

}  // namespace IP
