// Replays the client file answers fuzzer's corpus through its checks, in
// every build (`ctest -R FileAccessModeFuzzCorpus`).
#include <gtest/gtest.h>

#include <string>

#include "clientfilescheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(FileAccessModeFuzzCorpus, EveryFrameGetsItsFormAndOnlyTheRequestsFilesAreServed) {
    int opened = 0, read = 0, refused = 0, inputs = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/clientfiles")) {
        const ClientFilesCheck result = checkClientFilesInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        opened += result.opened;
        read += result.read;
        refused += result.refused;
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
    EXPECT_GT(opened, 0);
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
