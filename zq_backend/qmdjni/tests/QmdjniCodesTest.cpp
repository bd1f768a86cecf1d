// The binding's code table against the shipped catalogue, which it shares
// with the runtime and the metadata library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "codecatalogue.h"
#include "qmdfailure.h"
#include "qmdjnicodes.h"

namespace {

TEST(QmdjniAppCodes, ShippedCatalogueHasATextForEveryCode) {
    EXPECT_THAT(zqtest::codesWithoutText(qmdjniCodes()), testing::IsEmpty());
}

TEST(QmdjniAppCodes, NoNumberIsAlsoARuntimeOrMetadataCode) {
    EXPECT_THAT(zqtest::sharedNumbers({qmdjniCodes(), runtimeCodes(), qmd::codes()}), testing::IsEmpty());
}

}  // namespace
