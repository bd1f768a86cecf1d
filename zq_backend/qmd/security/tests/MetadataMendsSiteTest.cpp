// An agent site's password in the older form (encrypted 1) whose cipher
// bytes include bytes of 0x80 and above: read as the column's stored bytes,
// so it deciphers to the password, and the migration stores that password.
// A listing given no step is refused as every other listing refuses it.
#include <gtest/gtest.h>

#include "agentsitetesting.h"

namespace {

using sitetest::text;
using MetadataMendsSitePasswords = sitetest::SiteDatabase;

TEST_F(MetadataMendsSitePasswords, AnOlderPasswordWithHighCipherBytesIsReadAndMigratedWhole) {
    std::string clear;
    const std::string older = irtest::olderFormWithHighBytes(clear);
    writeSite({.id = "0000000001", .name = "older", .password = "x", .encrypted = 1});
    irtest::storeOldColumn(db, "AgentSite", "sitePassword", "older", older);

    AgentSite loaded;
    ASSERT_EQ(loaded.retrieve("older"), 0);
    EXPECT_EQ(loaded.getOldSitePassword(), ZQSTRING(clear));

    // The migration's walk: the password set again from the old one, stored.
    AgentSite migrated;
    ASSERT_EQ(migrated.listFirstEncryptedNonBinary(), 0);
    ASSERT_EQ(migrated.getName(), ZQSTRING("older"));
    ASSERT_EQ(migrated.setSitePassword(migrated.getOldSitePassword()), 0);
    ASSERT_EQ(migrated.update(), 0);
    AgentSite after;
    ASSERT_EQ(after.retrieve("older"), 0);
    EXPECT_EQ(after.getSitePassword(), ZQSTRING(clear));
    EXPECT_EQ(after.getEncrypted(), 2);
}

using MetadataMendsSiteLists = sitetest::SiteDatabase;

TEST_F(MetadataMendsSiteLists, NoStepIsRefusedAndTheOpenListingStays) {
    for (const char* name : {"one", "two"}) {
        AgentSite s;
        createSite(s, name);
    }
    AgentSite site;
    ASSERT_EQ(site.listFirst(), 0);
    const ZQRC rc = site.listFirstAvailableAgent(nullptr);
    EXPECT_EQ(rc, qmd::kNullObject);
    EXPECT_EQ(text(rc.GetMethodName()), "AgentSite::listFirstAvailableAgent");
    EXPECT_EQ(text(rc.token(1)), "listFirstAvailableAgent");
    EXPECT_EQ(text(site.getName()), "one");
    ASSERT_EQ(site.listNext(), 0);
    EXPECT_EQ(text(site.getName()), "two");
}

}  // namespace
