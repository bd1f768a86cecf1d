// The fuzz_socket_stream corpus replayed through its checks in every build.
#include <gtest/gtest.h>

#include "DatautilTestSupport.h"
#include "fuzzcorpus.h"
#include "socketstreamcheck.h"
#include "sqlusBufferFormat.h"
#include "targetpaths.h"

namespace {

TEST(ChunkCarryFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/socketstream");
    ASSERT_GE(inputs.size(), 4u);
    datautiltest::DiagCapture diag;  // the refusals' lines go to a folder of the test's own
    int fills = 0, reads = 0, refused = 0;
    for (const auto& input : inputs) {
        const SocketStreamCheck carry = checkChunkCarryInput(input.data.data(), input.data.size());
        EXPECT_EQ(carry.failure, "") << input.name;
        fills += carry.fills;
        const SocketStreamCheck socket = checkSocketReadInput(input.data.data(), input.data.size());
        EXPECT_EQ(socket.failure, "") << input.name;
        reads += socket.fills;
        refused += socket.result == SQLUS_RC_BAD_TAG ? 1 : 0;
    }
    EXPECT_GT(fills, 0);
    EXPECT_GT(reads, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
