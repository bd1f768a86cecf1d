// Replays the restored-block fuzzer's corpus through its checks, in every
// build, with a sound db.cfg block and sound pool blocks beside it.
#include <gtest/gtest.h>

#include "cfgfile.h"
#include "fuzzcorpus.h"
#include "poolblockcheck.h"
#include "targetpaths.h"

namespace {

TEST(EngineRestoreServicesFuzzCorpus, EveryInputKeepsTheRestoresProperties) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "poolblock")) {
        const PoolBlockCheck result = checkPoolBlockInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
    // A block of defaults is a db.cfg that a restore writes.
    const auto defaults = kvt::inst::ConfigBlock(kvt::inst::ConfigScope::Database).bytes();
    std::vector<uint8_t> input{0x01, 0};
    input.insert(input.end(), defaults.begin(), defaults.end());
    const PoolBlockCheck sound = checkPoolBlockInput(input.data(), input.size());
    EXPECT_EQ(sound.failure, "");
    EXPECT_TRUE(sound.accepted);
}

}  // namespace
