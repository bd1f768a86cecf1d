#include "toolsapi.h"

#include <cstring>
#include <mutex>

#include "oss.h"
#include "sqleapp.h"
#include "sqlectx.h"
#include "sqlo.h"
#include "sqlz.h"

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

int toolsUseContext(void** ctx, bool create, struct sqlca* ca) {
    if (!*ctx) {
        if (!create) return -1;
        sqleBeginCtx(ctx, SQL_CTX_CREATE_ONLY, nullptr, ca);
    }
    if (ca->sqlcode != 0) return ca->sqlcode;
    void* current = nullptr;
    sqleGetCurrentCtx(&current, nullptr, ca);
    if (ca->sqlcode == 0) {
        if (current == *ctx) return 0;
        sqleDetachFromCtx(current, nullptr, ca);
        if (ca->sqlcode != 0) return ca->sqlcode;
    } else if (ca->sqlcode != SQLE_RC_NO_CURRENT_CTX) {
        return ca->sqlcode;
    }
    sqleAttachToCtx(*ctx, nullptr, ca);
    return ca->sqlcode;
}

void setSqlcode(struct sqlca* ca, int32_t sqlcode) {
    sqlegsca(sqlcode, 0, nullptr, nullptr, ca);
    sqlofica(ca);
}

}  // namespace toolsjni
