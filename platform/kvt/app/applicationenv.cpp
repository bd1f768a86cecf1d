// sqleInitApplicationEnvironment and sqleCommonInitializationForAPIs: the
// environment that the administration calls read, checked at a program's
// start and by the libraries that call the interface; sqlecdfr; the client
// layer's application environment (sqleuApplicationInit).
#include <mutex>

#include "instlayout.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "outcome.h"
#include "sqle.h"
#include "sqleapp.h"
#include "sqlectx.h"
#include "sqlocp.h"
#include "sqloenv.h"
#include "sqloinst.h"

namespace kvt::app {

namespace {

Outcome checkEnvironment(bool refresh) {
    if (refresh) sqlo_force_refresh_env();
    uint32_t codepage = 0;
    if (sqlogetcpcc(nullptr, &codepage) != 0) return Outcome(-332, {"0", "1208"});
    const char* instance = nullptr;
    sqloGetEnvInternal(SQLO_ENV_KVTINSTANCE, &instance);
    if (!instance || !*instance) return Outcome();
    const char* root = nullptr;
    sqloGetEnvInternal(SQLO_ENV_INSTROOT, &root);
    // The name rule only: the instance itself may be made later.
    if (!inst::InstanceLayout::make(root ? root : "/", instance)) return Outcome(SQLE_RC_INSTANCE_NOT_VALID, {instance});
    return Outcome();
}

}  // namespace

}  // namespace kvt::app

extern "C" KVT_EXPORT int sqleInitApplicationEnvironment(int32_t, int32_t refresh, int32_t, struct sqlca* ca) {
    const kvt::app::Outcome outcome = kvt::app::checkEnvironment(refresh != 0);
    if (ca) (void)kvt::app::report(ca, [&] { return outcome; });
    return outcome.code;
}

extern "C" KVT_EXPORT int sqleCommonInitializationForAPIs(struct sqlca* ca) {
    // The process's application data first (it reads the environment once).
    if (const int32_t rc = sqlo_create_init_app_data(0)) {
        const kvt::app::Outcome outcome = kvt::app::fromReason(rc);
        if (ca) (void)kvt::app::report(ca, [&] { return outcome; });
        return outcome.code;
    }
    return sqleInitApplicationEnvironment(0, 0, 0, ca);
}

// The interface reads its directory files afresh on every call and keeps no
// copy of them, so there is nothing to drop.
extern "C" KVT_EXPORT int sqlecdfr(void) { return 0; }

extern "C" KVT_EXPORT int KVTSetCLPEnv_api(int32_t) { return 0; }

extern "C" {
KVT_EXPORT unsigned char cApplicationEnvironmentInited = 0;
}

extern "C" KVT_EXPORT uint16_t sqleuApplicationInit(uint16_t, int32_t*, void*) {
    static std::once_flag prepared;
    static uint16_t result = 0;
    // Two first calls at once: one prepares, the other waits for it.
    std::call_once(prepared, [] {
        result = sqlo_create_init_app_data(0) == 0 ? 0 : 1;
        if (result == 0) __atomic_store_n(&cApplicationEnvironmentInited, 1, __ATOMIC_RELEASE);
    });
    return result;
}
