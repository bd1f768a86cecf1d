#include "toolsapi.h"

#include <cstring>
#include <mutex>

#include "oss.h"
#include "sqleapp.h"

namespace toolsjni {

namespace {
std::once_flag apiStarted;
}  // namespace

int toolsInitApi(struct sqlca* ca) {
    std::memset(ca, 0, sizeof *ca);
    int rc = 0;
    // Two first calls on two threads: one starts the API, the other waits for it.
    std::call_once(apiStarted, [&] {
        rc = sqleCommonInitializationForAPIs(ca);
        ossOneTimeOnly();
    });
    return rc;
}

}  // namespace toolsjni
