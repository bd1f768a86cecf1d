// An array-input load as the load route-in keeps it between its calls, on
// the calling agent's thread: the control block in the static data, a saved
// request descriptor in a private pool (a child of the fixture's pool, so
// that its end can be measured), the remote-load block, the load's callback
// record chained in front of an application record of the test's.
#pragma once

#include <gtest/gtest.h>

#include "LdReqDesc.h"
#include "sqloedu.h"
#include "sqlomem.h"
#include "sqluSectionLinks.h"
#include "sqluint.h"

namespace loadtest {

// The application's own callback record and what its function saw.
struct AppCallback {
    SQLE_CALLBACK_RECORD record{};
    static inline int calls = 0;
    static inline SQLE_CALLBACK_RECORD* seen = nullptr;
    static int function(SQLE_CALLBACK_RECORD* r) {
        ++calls;
        seen = r;
        return 7;
    }
    AppCallback() {
        calls = 0;
        seen = nullptr;
        record.function = function;
        for (uint32_t i = 0; i < 9; ++i) record.words[i] = 100 + i;
    }
};

struct ArrayLoad {
    sqlu_loadapi_load_cb cb{};
    SQLU_REMLD_CB remote{};
    SQLO_MEM_POOL parent = nullptr;
    AppCallback app;

    ~ArrayLoad() {
        if (parent) (void)sqlofpol(parent);
    }
    // On the agent's thread: the load waits for its next buffer.
    void start(sqle_agent_privatecb* agent, int32_t state = SQLU_ARRAY_ROWS) {
        SQLO_STATIC_DATA* sd = sqlo_get_static_data();
        ASSERT_NE(sd, nullptr);
        ASSERT_EQ(sqlogmpol2(nullptr, 0, -1, 0, 0, 0, &parent), 0);
        ASSERT_EQ(sqlogmpol2(parent, 0, -1, 0, 0, 0, &cb.requestPool), 0);
        LdReqDesc* d = nullptr;
        ASSERT_EQ(sqluCreateChild(cb.requestPool, &d), 0);
        ASSERT_EQ(d->reset(cb.requestPool, 0), 1);
        cb.savedRequest = d;
        cb.arrayContinues = 1;
        cb.arrayState = state;
        cb.remoteLoad = &remote;
        agent->flags |= SQLE_AGENT_FLAG_LOAD;
        cb.setAgentLoadFlag = 1;
        sd->loadControl = &cb;
        sd->callbackChainHead = &app.record;
        ASSERT_EQ(sqluChainLoadEndCallback(sd, &cb), 0);
    }
    // Bytes still held under the fixture's pool (the request pool's included).
    uint64_t held() const {
        uint64_t size = 0, used = 0;
        EXPECT_EQ(sqloGetPoolInfo(parent, &size, &used), 0);
        return used;
    }
    static void detach() {
        if (SQLO_STATIC_DATA* sd = sqlo_get_static_data()) sd->loadControl = nullptr;
    }
};

}  // namespace loadtest
