// Replays the client stream fuzzer's corpus through its checks, in every
// build (`ctest -R ClientDataFuzzCorpus`).
#include <gtest/gtest.h>

#include <string>

#include "KvtTestInstall.h"
#include "clientstreamcheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(ClientDataFuzzCorpus, EveryStreamGetsAKnownAnswerAndNothingIsReadPastIt) {
    zqtest::KvtTestInstall install{1, {}, {}};
    int read = 0, refused = 0, cli = 0, inputs = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/clientstream")) {
        const ClientStreamCheck result = checkClientStreamInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        read += result.fileRead;
        refused += result.refused;
        cli += result.cliFilled;
        ++inputs;
    }
    // The corpus reaches files read to their end, streams refused and
    // segments the CLI data buffer took.
    EXPECT_GT(inputs, 0);
    EXPECT_GT(cli, 0);
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
