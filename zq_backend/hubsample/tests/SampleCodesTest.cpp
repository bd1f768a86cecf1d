// The sample program's code table against the shipped catalogue, which it
// shares with the runtime and the other programs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "codecatalogue.h"
#include "samplecodes.h"

namespace {

TEST(SampleSetupCodes, ShippedCatalogueHasATextForEveryCode) {
    EXPECT_THAT(zqtest::codesWithoutText(sampleCodes()), testing::IsEmpty());
}

TEST(SampleSetupCodes, NoNumberIsAlsoARuntimeCode) {
    EXPECT_THAT(zqtest::sharedNumbers({sampleCodes(), runtimeCodes()}), testing::IsEmpty());
}

}  // namespace
