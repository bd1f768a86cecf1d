// The import's code table against the shipped catalogue, which it shares
// with the runtime and the metadata library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "codecatalogue.h"
#include "qmdfailure.h"
#include "tagcodes.h"

namespace {

TEST(ShippedCatalogue, HasATextForEveryImportCode) {
    EXPECT_THAT(zqtest::codesWithoutText(tagCodes()), testing::IsEmpty());
    EXPECT_THAT(zqtest::sharedNumbers({tagCodes(), runtimeCodes(), qmd::codes()}), testing::IsEmpty());
    for (const CodeInfo& c : tagCodes()) EXPECT_EQ(c.domain, ZQRC::WhsImport) << c.name;
}

}  // namespace
