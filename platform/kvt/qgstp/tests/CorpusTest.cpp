// Replays the federated framework's fuzz corpora through their checks, in
// every build.
#include <gtest/gtest.h>

#include "fuzzcorpus.h"
#include "qgoptionpackcheck.h"
#include "qgsqltextcheck.h"
#include "targetpaths.h"

namespace {

// An empty failure text means that the input passed; the input's name is printed otherwise.
TEST(QgstpSqlTextCorpus, EveryInputAgreesWithTheReferenceScanner) {
    int withMarkers = 0, bound = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "qgsqltext")) {
        const QgSqlTextCheck result = checkQgSqlTextInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        if (result.markers > 0) ++withMarkers;
        if (result.bound > 0) ++bound;
    }
    // Without these lower bounds, an empty corpus or one without markers would pass with nothing
    // checked.
    EXPECT_GT(withMarkers, 0);
    EXPECT_GT(bound, 0);
}

TEST(QgstpOptionsCorpus, EveryInputRoundTripsOrLeavesNothing) {
    // Each input adds to exactly one of the two counts. Both must end above zero, so that the
    // corpus exercises the accepting path and the refusing one.
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "qgoptionpack")) {
        const QgOptionPackCheck result = checkQgOptionPackInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        (result.accepted ? accepted : refused)++;
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
