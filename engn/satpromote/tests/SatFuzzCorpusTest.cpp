// Replays the corpora of fuzz_sat_catalog_lists and fuzz_satencrypt_argument
// through their checks, in every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "satcataloglistscheck.h"
#include "satencryptargumentcheck.h"
#include "targetpaths.h"

namespace {

// Runs each stored input through the check for its target, expects an empty failure text, and adds
// up the outcomes over the whole corpus. The totals must show every kind of outcome at least once,
// so a corpus that is empty or reaches only one side fails instead of passing unnoticed.
TEST(SatCatalogDatabasesFuzzCorpus, EveryListKeepsItsFieldsInsideTheListAndTheRecords) {
    int nodes = 0, databases = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "satcataloglists")) {
        const SatCatalogListsCheck result = checkSatCatalogLists(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        nodes += result.nodeEntries;
        databases += result.databaseEntries;
        refused += result.refused;
    }
    EXPECT_GT(nodes, 0);
    EXPECT_GT(databases, 0);
    EXPECT_GT(refused, 0);
}

// An input counts either as a null result or as a block, never as both, and the corpus needs at
// least one of each.
TEST(SatEncryptFuzzCorpus, EveryArgumentGivesABlockOrANullResult) {
    int blocks = 0, nulls = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "satencryptargument")) {
        const SatEncryptArgumentCheck result = checkSatEncryptArgument(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        (result.nullResult ? nulls : blocks)++;
    }
    EXPECT_GT(blocks, 0);
    EXPECT_GT(nulls, 0);
}

}  // namespace
