// Replays the corpus of fuzz_catalog_statements through its check, in every
// build: random catalog values through the builders of the definition
// statements.
#include <gtest/gtest.h>

#include "catalogstatementscheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

TEST(ObjectDdlEntryFuzzCorpus, EveryStatementBuiltIsWholeAndEveryMalformedKeyRefused) {
    int built = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "catalogstatements")) {
        const CatalogStatementsCheck result = checkCatalogStatements(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        built += result.built;
        refused += result.refused;
    }
    EXPECT_GT(built, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
