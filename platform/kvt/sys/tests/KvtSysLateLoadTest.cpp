// The layer in a host that never linked it and loads it late (a Java
// virtual machine, say), where each thread's block of the layer's
// thread-locals is allocated apart on its first use: the helper program
// kvtsys_lateload loads it and drives latches, pools and the guard from a
// thread that ran before the load and from threads after it.
#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

TEST(KvtSysLateLoadTest, ThreadsBeforeAndAfterTheLoadTakeLatchesBlocksAndGuardedCalls) {
    zqtest::ScratchFolder folder("kvtlateload");
    const zqtest::ProgramEnd end = zqtest::ProgramRun(folder, "lateload").run({KVTSYS_LATELOAD, KVTSYS_LIBRARY}, {});
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.out, "the layer loaded late served every thread\n") << end.err;
}

}  // namespace
