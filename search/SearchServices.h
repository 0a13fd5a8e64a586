#pragma once
// What the search engine is built with besides its settings: the runner
// that shows a search's progress (the program gives its progress dialog;
// without one a search runs with nothing shown) and the program-wide state
// it shares with other parts. The defaults are the program-wide slots.

#include <memory>

#include "foundation/Progress.h"
#include "net/WorkgroupSource.h"

namespace SEARCH {

struct Services {
    std::shared_ptr<PROGRESS::Runner> progress = std::make_shared<PROGRESS::QuietRunner>();
    std::shared_ptr<IP::DeviceCacheState> deviceCache = IP::DeviceCacheSlot::Current();

    // The runner, a quiet one when none was given.
    std::shared_ptr<PROGRESS::Runner> Progress() const {
        return progress ? progress : std::make_shared<PROGRESS::QuietRunner>();
    }
};

}  // namespace SEARCH
