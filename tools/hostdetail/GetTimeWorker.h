#pragma once
// A live clock of a remote host: once a second the host's time of day as a
// local time text with the host's offset from GMT, until the host stops
// answering or the job is cancelled; then the placeholder, once.

#include <functional>
#include <string>

#include "foundation/Worker.h"

namespace WORKER {

class GetTimeWorker : public Worker_Base {
public:
    using Callback = std::function<void(const std::wstring&)>;
    static const wchar_t* const kPlaceholder;

    GetTimeWorker(std::wstring host, Callback callback, DWORD intervalMs = 1000);
    void exec() override;
    // One reading: the text given to the callback, or "" (and the job
    // cancelled) when the host gave none.
    std::wstring UpdateTime();
    // "(GMT)" for zone -1, else "(GMT%d:00)" of -zone / 60.
    static std::wstring ZoneSuffix(long zone);

private:
    std::wstring _host;
    Callback _callback;
    DWORD _intervalMs;
};

}  // namespace WORKER
