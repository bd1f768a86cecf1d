// Shared support of the pipeline's tests: the pipeline rig's load blocks in
// a scratch folder, whose set-up steps and queue calls fail the test.
#pragma once

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "pipelinerig.h"

namespace pipetest {

using AdoptedThread = piperig::AdoptedThread;

struct LoadBlocks : piperig::LoadBlocks<zqtest::ScratchFolder> {
    using Rig = piperig::LoadBlocks<zqtest::ScratchFolder>;
    using Rig::Rig;
    ~LoadBlocks() { EXPECT_EQ(fault, "") << "a step of the load blocks' set-up failed"; }
    void openMessageFile() { ASSERT_EQ(Rig::openMessageFile(), 0); }
    // How many messages wait on a queue.
    static uint32_t waiting(SQLU_QUEUE_REC* q) {
        uint32_t n = 0;
        EXPECT_EQ(count(q, &n), 0);
        return n;
    }
    static void sendCtl(SQLU_QUEUE_REC* q, int32_t kind, int32_t word = 0) { ASSERT_EQ(post(q, kind, word), 0); }
};

}  // namespace pipetest
