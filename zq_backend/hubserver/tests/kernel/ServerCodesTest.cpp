// The server's code table against the shipped catalogue, which it shares
// with the runtime, the metadata library and the logger.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "codecatalogue.h"
#include "loggercodes.h"
#include "qmdfailure.h"
#include "servercodes.h"

namespace {

TEST(ServerCodes, ShippedCatalogueHasATextForEveryCode) {
    EXPECT_THAT(zqtest::codesWithoutText(serverCodes()), testing::IsEmpty());
}

TEST(ServerCodes, NoNumberIsAlsoAnotherTablesCode) {
    EXPECT_THAT(zqtest::sharedNumbers({serverCodes(), runtimeCodes(), qmd::codes(), loggerCodes()}),
                testing::IsEmpty());
}

TEST(ServerCodes, ReportNumbersLieInTheServersRange) {
    for (const CodeInfo& c : serverCodes()) {
        const bool event = c.number >= 12000 && c.number < 13000;
        EXPECT_TRUE(event || (c.number >= 7000 && c.number <= 7999)) << c.name;
    }
}

}  // namespace
