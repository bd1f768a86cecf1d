// A source's password in the older form (encrypted 1) whose cipher bytes
// include bytes of 0x80 and above: read as the column's stored bytes, so it
// deciphers to the password, and the migration stores that password.
#include <gtest/gtest.h>

#include "irtesting.h"

namespace {

using MetadataMendsPasswords = irtest::IRDatabase;

TEST_F(MetadataMendsPasswords, AnOlderPasswordWithHighCipherBytesIsReadAndMigratedWhole) {
    std::string clear;
    const std::string older = irtest::olderFormWithHighBytes(clear);
    writeRow({.id = "0000000801", .name = "older", .encrypted = 1});
    irtest::storeOldColumn(db, "inforesource", "password", "older", older);

    InformationResource loaded;
    ASSERT_EQ(loaded.retrieve("older"), 0);
    EXPECT_EQ(loaded.getOldPassword(), ZQSTRING(clear));

    // The migration's walk: the password set again from the old one, stored.
    InformationResource migrated;
    ASSERT_EQ(migrated.listFirstEncryptedNonBinary(), 0);
    ASSERT_EQ(migrated.getName(), ZQSTRING("older"));
    ASSERT_EQ(migrated.setPassword(migrated.getOldPassword()), 0);
    ASSERT_EQ(migrated.update(), 0);
    InformationResource after;
    ASSERT_EQ(after.retrieve("older"), 0);
    EXPECT_EQ(after.getPassword(), ZQSTRING(clear));
    EXPECT_EQ(after.getEncrypted(), 2);
}

}  // namespace
