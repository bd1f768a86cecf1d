// The metadata library's code table against the shipped catalogue, which it
// shares with the runtime, and the library's failure records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "codecatalogue.h"
#include "qmdfailure.h"

namespace {

TEST(QmdCodes, ShippedCatalogueHasATextForEveryCode) {
    EXPECT_THAT(zqtest::codesWithoutText(qmd::codes()), testing::IsEmpty());
}

TEST(QmdCodes, NoNumberIsAlsoARuntimeCode) {
    EXPECT_THAT(zqtest::sharedNumbers({qmd::codes(), runtimeCodes()}), testing::IsEmpty());
}

TEST(QmdCodes, ARecordNamesTheModuleAndTheMetadataDomain) {
    const ZQRC rc =
        qmd::failure(qmd::kTooLong, qmd::kObjectsModule, "DIRString::store", {"n", "7"});
    EXPECT_EQ(rc, qmd::kTooLong);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("QMDPDIRO"));
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("DIRString::store"));
    EXPECT_EQ(rc.token(0), ZQSTRING("n"));
    EXPECT_EQ(rc.token(1), ZQSTRING("7"));
    EXPECT_TRUE(rc.GetHostname().empty());

    EXPECT_TRUE(qmd::failure(qmd::kTooLong, qmd::kObjectsModule).GetMethodName().empty());
}

}  // namespace
