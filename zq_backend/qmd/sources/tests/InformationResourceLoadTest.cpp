// Loading a definition by name and by id: every column back into the
// object, NULL columns to their initial values, the older password forms,
// and secrets read only within what was fetched.
#include <gtest/gtest.h>

#include "irtesting.h"
#include "passwordcipher.h"

namespace {

using irtest::IRDatabase;

// The test body calls createNamed, writeRow, storedText and useKeyFile without defining them, so
// they are inherited from IRDatabase. The class adds only the suite's own name.
class InformationResourceLoad : public IRDatabase {};

// Both lookups report a miss as a return code, with the class in token 0 and the searched name or
// id in token 1. The id form reports its method as "RetrieveId" with a capital R, so code that
// compares the method text has to use that spelling.
TEST_F(InformationResourceLoad, AMissingNameOrIdIs3142) {
    InformationResource ir;
    ZQRC rc = ir.retrieve("nobody");
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("InformationResource::retrieve"));
    EXPECT_EQ(rc.token(0), ZQSTRING("InformationResource"));
    EXPECT_EQ(rc.token(1), ZQSTRING("nobody"));
    EXPECT_FALSE(ir.isStored());
    DIRId id(ZQSTRING("0000000042"));
    rc = ir.sync_retrieveId(id);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("InformationResource::RetrieveId"));
    EXPECT_EQ(rc.token(1), ZQSTRING("0000000042"));
}

// One object retrieving by name again and again: each retrieve finds the
// name it is given, a miss between hits included, whatever came before.
TEST_F(InformationResourceLoad, EachRetrieveByNameFindsItsOwnName) {
    // The user id is derived from the name, for example "user of first". The later check can
    // therefore tell the row's own data from values that an earlier retrieve left in the object.
    for (const char* n : {"first", "second definition"}) {
        InformationResource ir;
        ASSERT_EQ(ir.setUserId(ZQSTRING("user of ") + n), 0);
        createNamed(ir, n);
    }
    InformationResource ir;
    // The order goes from a short name to a miss, to a longer name, back to the short one and to
    // the longer one again. A search value kept from the previous call, or cut to its length,
    // would find the wrong row or none.
    for (const char* n : {"first", "nobody", "second definition", "first", "second definition"}) {
        const ZQRC rc = ir.retrieve(n);
        if (ZQSTRING(n) == ZQSTRING("nobody")) {
            EXPECT_EQ(rc, qmd::kNotFound);
            EXPECT_EQ(rc.token(1), ZQSTRING(n));
            continue;
        }
        ASSERT_EQ(rc, 0) << n;
        EXPECT_EQ(ir.getName(), ZQSTRING(n));
        EXPECT_EQ(ir.getUserId(), ZQSTRING("user of ") + n);
    }
}

TEST_F(InformationResourceLoad, EveryFieldComesBackByNameAndById) {
    InformationResource ir;
    // The name holds a character outside ASCII, so saving, searching by name and reading back must
    // all keep it intact.
    ASSERT_EQ(ir.setName("Quelle \u00e4"), 0);
    ASSERT_EQ(ir.setShortDescription("short"), 0);
    ASSERT_EQ(ir.setDbType(IR_DBTYPE_FLATFILE), 0);
    ASSERT_EQ(ir.setSubdbType(IR_SDBTYPE_FFREMOTE), 0);
    ASSERT_EQ(ir.setRealDBType(IR_SDBTYPE_LINUX), 0);
    ASSERT_EQ(ir.setDbName("files"), 0);
    ASSERT_EQ(ir.setUserId("user"), 0);
    ASSERT_EQ(ir.setisWarehouse(1), 0);
    ASSERT_EQ(ir.setdefaultRetryInterval(5), 0);
    ASSERT_EQ(ir.setdefaultRetryCount(3), 0);
    ASSERT_EQ(ir.setContact("contact"), 0);
    ASSERT_EQ(ir.setLocation("location"), 0);
    ASSERT_EQ(ir.setUseODBCConnectString(1), 0);
    ASSERT_EQ(ir.setLUName("LU"), 0);
    ASSERT_EQ(ir.setPartnerName("PARTNER"), 0);
    // 1208 differs from 437, the value a new definition starts with, so a code page column that
    // was not read back would show.
    ASSERT_EQ(ir.setCodePage(1208), 0);
    ASSERT_EQ(ir.setHighLevelQualifier("HLQ"), 0);
    ASSERT_EQ(ir.setMountString("mount"), 0);
    ASSERT_EQ(ir.setServerName("server"), 0);
    ASSERT_EQ(ir.setServerAttribute("attr"), 0);
    ASSERT_EQ(ir.setHostName("host"), 0);
    ASSERT_EQ(ir.setPreAccCmd("pre"), 0);
    ASSERT_EQ(ir.setPostAccCmd("post"), 0);
    ASSERT_EQ(ir.setLocalCommand("local"), 0);
    ASSERT_EQ(ir.setDBVersion("v1"), 0);
    ASSERT_EQ(ir.setDBMSServerName("dbms"), 0);
    ASSERT_EQ(ir.setDefaultDelimiter(","), 0);
    ASSERT_EQ(ir.setWebURL("url"), 0);
    ASSERT_EQ(ir.setWebHostName("webhost"), 0);
    ASSERT_EQ(ir.setWebUserid("webuser"), 0);
    ASSERT_EQ(ir.setWebPort("8080"), 0);
    ASSERT_EQ(ir.setWebSiteid("site"), 0);
    // Only the SSL flag is set here. The secure flag is left alone and is expected to be 0 after
    // the load, so the two must not be mixed up in storage.
    ASSERT_EQ(ir.setWebSSLFlag(1), 0);
    ASSERT_EQ(ir.create(1), 0);
    DIRId id = ir.getDIRId();

    InformationResource byName, byId;
    // The name goes through the sync_ form and the id through the plain one. Both objects then
    // face the same list of expectations, so the two ways of loading cannot drift apart in the
    // columns they fill.
    ASSERT_EQ(byName.sync_retrieve("Quelle \u00e4"), 0);
    ASSERT_EQ(byId.retrieveId(id), 0);
    for (InformationResource* l : {&byName, &byId}) {
        EXPECT_TRUE(l->isStored());
        EXPECT_EQ(l->getDIRId(), id);
        EXPECT_EQ(l->getName(), ZQSTRING("Quelle \u00e4"));
        // A load fills the old name as well as the current one, so the two agree until a caller
        // sets another name.
        EXPECT_EQ(l->getOldName(), ZQSTRING("Quelle \u00e4"));
        EXPECT_EQ(l->getShortDescription(), ZQSTRING("short"));
        EXPECT_EQ(l->getDbType(), IR_DBTYPE_FLATFILE);
        EXPECT_EQ(l->getSubdbType(), IR_SDBTYPE_FFREMOTE);
        EXPECT_EQ(l->getRealDBType(), IR_SDBTYPE_LINUX);
        EXPECT_EQ(l->getDbName(), ZQSTRING("files"));
        EXPECT_EQ(l->getUserId(), ZQSTRING("user"));
        EXPECT_EQ(l->getisWarehouse(), 1);
        EXPECT_EQ(l->getdefaultRetryInterval(), 5);
        EXPECT_EQ(l->getdefaultRetryCount(), 3);
        EXPECT_EQ(l->getContact(), ZQSTRING("contact"));
        EXPECT_EQ(l->getLocation(), ZQSTRING("location"));
        EXPECT_EQ(l->getUseODBCConnectString(), 1);
        EXPECT_EQ(l->getLUName(), ZQSTRING("LU"));
        EXPECT_EQ(l->getPartnerName(), ZQSTRING("PARTNER"));
        EXPECT_EQ(l->getCodePage(), 1208);
        EXPECT_EQ(l->getHighLevelQualifier(), ZQSTRING("HLQ"));
        EXPECT_EQ(l->getMountString(), ZQSTRING("mount"));
        EXPECT_EQ(l->getServerName(), ZQSTRING("server"));
        EXPECT_EQ(l->getServerAttribute(), ZQSTRING("attr"));
        EXPECT_EQ(l->getHostName(), ZQSTRING("host"));
        EXPECT_EQ(l->getPreAccCmd(), ZQSTRING("pre"));
        EXPECT_EQ(l->getPostAccCmd(), ZQSTRING("post"));
        EXPECT_EQ(l->getLocalCommand(), ZQSTRING("local"));
        EXPECT_EQ(l->getDBVersion(), ZQSTRING("v1"));
        EXPECT_EQ(l->getDBMSServerName(), ZQSTRING("dbms"));
        EXPECT_EQ(l->getDefaultDelimiter(), ZQSTRING(","));
        EXPECT_EQ(l->getWebURL(), ZQSTRING("url"));
        EXPECT_EQ(l->getWebHostName(), ZQSTRING("webhost"));
        EXPECT_EQ(l->getWebUserid(), ZQSTRING("webuser"));
        EXPECT_EQ(l->getWebPort(), ZQSTRING("8080"));
        EXPECT_EQ(l->getWebSiteid(), ZQSTRING("site"));
        EXPECT_EQ(l->isWebSSLFlag(), 1);
        EXPECT_EQ(l->isWebSecureFlag(), 0);
    }
    // The three kinds are stored as texts and not as enumerator numbers. These exact texts are the
    // stored format: if one changed, rows already written with it would no longer match, and a
    // text that matches no kind loads as -1.
    EXPECT_EQ(storedText("dbType", "Quelle \u00e4"), "Flat File LAN");
    EXPECT_EQ(storedText("subdbType", "Quelle \u00e4"), "Flat File LAN FTP Copy");
    EXPECT_EQ(storedText("realDBType", "Quelle \u00e4"), "KVT LINUX");
}

TEST_F(InformationResourceLoad, NullColumnsOfTheNextRowTakeTheInitialValues) {
    InformationResource full;
    ASSERT_EQ(full.setContact("contact"), 0);
    ASSERT_EQ(full.setCodePage(1208), 0);
    ASSERT_EQ(full.setisWarehouse(1), 0);
    createNamed(full, "full");
    // This row is written directly, without the class, because create would fill columns that have
    // to stay unset here. It has only an id, a name and a kind text that matches nothing.
    writeRow({.id = "0000000800", .name = "sparse", .dbType = "no such kind"});

    InformationResource ir;
    // The same object loads the full row first, so it holds "contact", 1208 and 1 when the sparse
    // row arrives. Each of these must be replaced, although the second row has no value for it.
    ASSERT_EQ(ir.retrieve("full"), 0);
    ASSERT_EQ(ir.retrieve("sparse"), 0);
    EXPECT_EQ(ir.getContact(), ZQSTRING());
    EXPECT_EQ(ir.getCodePage(), 437);
    EXPECT_EQ(ir.getisWarehouse(), 0);
    EXPECT_EQ(ir.getEncrypted(), 0);
    // An unknown kind text does not fail the load; the kind becomes -1, and callers have to expect
    // a value outside the named kinds. The subtype, for which the row was given no text, comes
    // back as IR_SDBTYPE_KVTFAMILY.
    EXPECT_EQ(static_cast<int>(ir.getDbType()), -1) << "a kind text that names no kind";
    EXPECT_EQ(ir.getSubdbType(), IR_SDBTYPE_KVTFAMILY);
}

TEST_F(InformationResourceLoad, OlderPasswordAndConnectStringForms) {
    std::string clear;
    // olderForm hands back two things: the stored form as its result and the matching clear text
    // through its argument, which starts out empty.
    const std::string older = irtest::olderForm(clear);
    writeRow({.id = "0000000801", .name = "older", .password = older, .encrypted = 1,
              .connectString = "DSN=plain"});
    // Here the binary password is present but empty, and the connect string is given in both
    // columns with different texts, so the result shows which column was used.
    writeRow({.id = "0000000802", .name = "both", .encrypted = 2, .binaryPassword = std::string(),
              .connectString = "DSN=plain", .connectStringBin = irtest::storedForm(u"DSN=enciphered")});

    InformationResource ir;
    ASSERT_EQ(ir.retrieve("older"), 0);
    // A password in the older form is reached through getOldPassword only, while getPassword stays
    // empty. Code that needs the password of such a row has to ask for both.
    EXPECT_EQ(ir.getOldPassword(), ZQSTRING(clear));
    EXPECT_EQ(ir.getPassword(), ZQSTRING());
    EXPECT_EQ(ir.getODBCConnectStringOld(), ZQSTRING("DSN=plain"));
    ASSERT_EQ(ir.retrieve("both"), 0);
    // The object still held the older password from the row before, so an empty result shows that
    // the second load cleared it.
    EXPECT_EQ(ir.getOldPassword(), ZQSTRING());
    EXPECT_EQ(ir.getPassword(), ZQSTRING());
    // The enciphered connect string wins when both columns are filled. The plain column counted
    // for the first row because that row had nothing else.
    EXPECT_EQ(ir.getODBCConnectStringOld(), ZQSTRING("DSN=enciphered"));
}

// A value no part of the system writes: encrypted 1 and enciphered bytes of
// odd length without a zero unit. Only what was fetched is deciphered, up to
// the end when no zero unit comes.
TEST_F(InformationResourceLoad, EncipheredValuesAreReadWithinWhatWasFetched) {
    // Three UTF-16 units make 6 bytes, and the extra byte brings the value to 7. After
    // deciphering, the three whole units give "abc" and the last byte is dropped.
    std::string bytes = littleEndianBytes(u"abc");
    bytes += 'x';  // half a unit
    std::string reason;
    // The cipher works in place: the same variable is written to the row afterwards, so this call
    // has to come first.
    ASSERT_EQ(cipherWithSystemKey(1, bytes, reason), 0);
    writeRow({.id = "0000000803", .name = "odd", .encrypted = 1, .binaryPassword = bytes});
    InformationResource ir;
    ASSERT_EQ(ir.retrieve("odd"), 0);
    EXPECT_EQ(ir.getPassword(), ZQSTRING("abc"));

    // A value cut after its first block: that block still deciphers, and
    // without a zero unit the text runs to the end of what was fetched.
    std::string cut = irtest::storedForm(u"abcdefgh");
    // The first 8 bytes are one cipher block and hold four UTF-16 units, "abcd". The ninth byte
    // belongs to a block that is no longer complete, so it adds nothing to the text.
    cut.resize(9);
    writeRow({.id = "0000000804", .name = "cut", .encrypted = 2, .binaryPassword = cut});
    ASSERT_EQ(ir.retrieve("cut"), 0);
    EXPECT_EQ(ir.getPassword(), ZQSTRING("abcd"));
}

TEST_F(InformationResourceLoad, AKeyThatCannotBeReadFailsTheLoad) {
    InformationResource stored;
    ASSERT_EQ(stored.setPassword("secret"), 0);
    createNamed(stored, "secret");
    InformationResource plain;
    createNamed(plain, "plain");
    // The key file is replaced only after both rows exist, because storing the password needs a
    // usable key. From here on a load that needs the key fails.
    useKeyFile("0123456789ABCDEF", 0640);

    InformationResource ir;
    const ZQRC rc = ir.retrieve("secret");
    EXPECT_EQ(rc, zqcode::kSystemKey);
    EXPECT_EQ(rc.token(1), ZQSTRING("secret"));
    EXPECT_FALSE(ir.isStored());
    EXPECT_EQ(ir.getName(), ZQSTRING()) << "nothing of the row was taken";
    // The object that just failed is used again, so a failed load must leave it fit for the next
    // one.
    EXPECT_EQ(ir.retrieve("plain"), 0) << "a row without secrets needs no key";
}

TEST_F(InformationResourceLoad, TheClassLoadsItsKindById) {
    InformationResource ir;
    createNamed(ir, "by kind");
    DIRId id = ir.getDIRId();
    ZQRC rc;
    // retrieveIdBase chooses the class to build from the kind argument and returns it as a base
    // pointer that the caller must delete. The code comes back through rc, which is checked before
    // the pointer is used.
    std::unique_ptr<DIRBase> loaded(DIRBase::retrieveIdBase(id, DIRBase::InformationResourceType, rc));
    ASSERT_EQ(rc, 0);
    ASSERT_NE(dynamic_cast<InformationResource*>(loaded.get()), nullptr);
    EXPECT_EQ(loaded->getName(), ZQSTRING("by kind"));
}

}  // namespace
