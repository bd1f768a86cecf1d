// The fuzz_partio_sections corpus replayed through its checks in every
// build, and a real sender's bytes of each section received whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "DatautilTestSupport.h"
#include "fuzzcorpus.h"
#include "partiosectionscheck.h"
#include "targetpaths.h"

namespace {

TEST(PartIOSectionsFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/partiosections");
    ASSERT_GE(inputs.size(), 8u);
    datautiltest::DiagCapture diag;
    int accepted = 0, refused = 0;
    for (const auto& input : inputs) {
        const PartIOSectionsCheck check = checkPartIOSectionsInput(input.data.data(), input.data.size());
        EXPECT_EQ(check.failure, "") << input.name;
        (check.accepted ? accepted : refused) += 1;
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

// What a sender of each section writes is what a receiver takes; a cut
// stream is refused without a leak. (With ZQ_PARTIO_CORPUS_OUT set, the
// samples and their cut forms are written there as seeds.)
TEST(PartIOSectionsFuzzCorpus, ARealSendersBytesAreReceivedAndACutStreamIsRefused) {
    datautiltest::DiagCapture diag;
    const char* seeds = std::getenv("ZQ_PARTIO_CORPUS_OUT");
    for (int section = 0; section < 5; ++section) {
        const std::vector<std::uint8_t> sample = partIOSectionsSample(section);
        ASSERT_GT(sample.size(), 3u) << section;
        const PartIOSectionsCheck whole = checkPartIOSectionsInput(sample.data(), sample.size());
        EXPECT_EQ(whole.failure, "") << section;
        EXPECT_TRUE(whole.accepted) << section;
        const std::vector<std::uint8_t> cut(sample.begin(), sample.begin() + std::ptrdiff_t(sample.size() / 2));
        const PartIOSectionsCheck half = checkPartIOSectionsInput(cut.data(), cut.size());
        EXPECT_EQ(half.failure, "") << section;
        EXPECT_FALSE(half.accepted) << section;
        if (seeds) {
            std::ofstream(std::string(seeds) + "/sample" + std::to_string(section), std::ios::binary)
                .write(reinterpret_cast<const char*>(sample.data()), std::streamsize(sample.size()));
            std::ofstream(std::string(seeds) + "/cut" + std::to_string(section), std::ios::binary)
                .write(reinterpret_cast<const char*>(cut.data()), std::streamsize(cut.size()));
        }
    }
}

}  // namespace
