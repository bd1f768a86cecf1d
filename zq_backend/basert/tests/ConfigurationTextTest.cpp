// The configuration store keeps every unit of a text value, zero units
// included: stored and read back on the memory driver, which keeps them too.
#include <gtest/gtest.h>

#include <string>

#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "configurationtable.h"
#include "memorydriver.h"

namespace {

TEST(ConfigurationText, AValueWithZeroUnitsIsStoredAndReadBackWhole) {
    const ZQSTRING first = memorySource("MEMCONFIG");
    const ZQSTRING prefix = first;
    {
        ZQOdbcConnect setup;
        ASSERT_EQ(setup.connect(first, "", "", 1), 0);
        ASSERT_EQ(createConfigurationTable(setup, prefix), 0);
        ASSERT_EQ(setup.disconnect(), 0);
    }
    std::u16string value = u"a";
    value += u'\0';
    value += u"b\u00e9";
    value += u'\0';
    ZQConfiguration* config = ZQConfiguration::getInstance();
    ASSERT_EQ(ZQConfiguration::init(first, prefix, "u", "p", 1), 0);
    ASSERT_EQ(config->setValueString(COMP_RTK, "ZEROS", value, "z"), 0);
    ASSERT_EQ(config->store(), 0);
    ZQConfiguration::terminate();

    // Another data source of the same tables: the rows are read again.
    ASSERT_EQ(ZQConfiguration::init(memorySource("MEMCONFIG"), prefix, "u", "p", 1), 0);
    ZQRC rc;
    EXPECT_EQ(ZQConfiguration::getValueString(COMP_RTK, "ZEROS", rc), ZQSTRING(value));
    EXPECT_EQ(ZQConfiguration::getShortName(COMP_RTK, "ZEROS", rc), ZQSTRING("z"));
    EXPECT_EQ(rc, 0);
    ZQConfiguration::terminate();
}

}  // namespace
