// The logger's code table against the shipped catalogue, which it shares with
// the runtime.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "codecatalogue.h"
#include "loggercodes.h"

namespace {

TEST(LoggerCodes, ShippedCatalogueHasATextForEveryCode) {
    EXPECT_THAT(zqtest::codesWithoutText(loggerCodes()), testing::IsEmpty());
}

TEST(LoggerCodes, NoNumberIsAlsoARuntimeCode) {
    EXPECT_THAT(zqtest::sharedNumbers({loggerCodes(), runtimeCodes()}), testing::IsEmpty());
}

}  // namespace
