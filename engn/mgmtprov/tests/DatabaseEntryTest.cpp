// Directory entries built into instances without an engine: the entry
// types' own properties, the "not set" values, the comment's two empty
// forms; and the replay of the entry fuzz corpus through its check.
#include <gtest/gtest.h>

#include <cstring>

#include "MgmtprovTesting.h"
#include "ServerTesting.h"
#include "databaseclass.h"
#include "direntrycheck.h"
#include "fuzzcorpus.h"
#include "targetpaths.h"

namespace {

using namespace mgmtprovtest;

// Fills directory entry records by hand and has wmiBuildDatabaseInstance turn them into instances,
// whose properties are then compared, so no database is needed. Each record starts from
// blankEntry, blank-padded and with its optional values marked as not set; a test overwrites the
// fields it is about and passes the record to built. The second test runs stored inputs through
// checkDirEntryInput instead.
sqledinfo_dx blankEntry(char type) {
    sqledinfo_dx e{};
    std::memset(&e.entry, ' ', sizeof e.entry);
    std::memcpy(e.entry.alias, "SAMPLE  ", 8);
    std::memcpy(e.entry.dbname, "SAMPLE  ", 8);
    e.entry.type = type;
    e.entry.authentication = SQLE_AUTHENTICATION_NOT_SET;
    e.entry.cat_nodenum = -1;
    std::memset(e.entry.glbdbname, 0, sizeof e.entry.glbdbname);
    std::memset(e.entry.dceprincipal, 0, sizeof e.entry.dceprincipal);
    return e;
}

// The ComRef takes over the reference that the build returns. If the build fails, the expectation
// is recorded and the caller gets an empty ComRef, which it must assert on before reading
// properties.
ComRef<IWbemClassObject> built(IWbemServices* ns, const sqledinfo_dx& e) {
    struct sqlca ca {};
    wmiErrorRecord err{};
    IWbemClassObject* o = nullptr;
    EXPECT_EQ(wmiBuildDatabaseInstance(ns, e, &o, u"JQZKVT_Database", nullptr, ca, err), S_OK);
    return ComRef<IWbemClassObject>(o);
}

TEST(DatabaseClassEntry, EachEntryTypeCarriesItsOwnPropertiesAndNotSetValuesStayNull) {
    ComRef<kvt::wbem::Namespace> ns = providerNamespace();
    struct Case {
        char type;
        const char16_t* present;
        std::vector<const char16_t*> absent;
    } cases[] = {
        {'0', u"Path", {u"NodeName", u"GlobalDatabaseName"}},
        {'1', u"NodeName", {u"Path", u"GlobalDatabaseName"}},
        {'4', u"NodeName", {u"Path", u"GlobalDatabaseName"}},
        {'3', u"GlobalDatabaseName", {u"Path", u"NodeName"}},
        {'2', nullptr, {u"Path", u"NodeName", u"GlobalDatabaseName"}},
    };
    for (const Case& c : cases) {
        sqledinfo_dx e = blankEntry(c.type);
        // All three location fields are filled for each type, so a property that is null below is
        // left out because of the entry type and not because its field was empty.
        std::memcpy(e.entry.drive, "/d          ", 12);
        std::memcpy(e.entry.nodename, "NODE1   ", 8);
        std::strcpy(e.entry.glbdbname, "/.../cell/sample");
        ComRef<IWbemClassObject> o = built(ns.get(), e);
        ASSERT_TRUE(o) << c.type;
        // Type '2' has none of the three properties, so there is nothing to look for.
        if (c.present) {
            EXPECT_NE(property(o.get(), c.present), u"<null>") << c.type;
        }
        for (const char16_t* name : c.absent) EXPECT_EQ(property(o.get(), name), u"<null>") << c.type << narrow(name);
        EXPECT_EQ(property(o.get(), u"DirectoryEntryType"), wide(std::string(1, c.type)));
        EXPECT_EQ(property(o.get(), u"Authentication"), u"<null>");
        EXPECT_EQ(property(o.get(), u"CatalogNodeNumber"), u"<null>");
        EXPECT_EQ(property(o.get(), u"Comment"), u"<null>") << "a comment starting with a blank";
        EXPECT_EQ(property(o.get(), u"Principal"), u"<null>");
    }
    // The counterpart to the loop: zero is a real value. Authentication 0 and node 0 come out as
    // "0", where SQLE_AUTHENTICATION_NOT_SET and -1 gave null.
    sqledinfo_dx e = blankEntry('0');
    std::memset(e.entry.comment, 0, sizeof e.entry.comment);
    std::memset(e.entry.drive, 0, sizeof e.entry.drive);
    std::strcpy(e.long_dbname, "LONGNAME");
    e.entry.authentication = 0;
    e.entry.cat_nodenum = 0;
    ComRef<IWbemClassObject> o = built(ns.get(), e);
    ASSERT_TRUE(o);
    EXPECT_EQ(property(o.get(), u"Comment"), u"") << "a comment starting with NUL is empty";
    EXPECT_EQ(property(o.get(), u"Path"), u"") << "a local entry's path, also when empty";
    // dbname still holds SAMPLE, so this shows that a long name, when there is one, is taken
    // before the short one.
    EXPECT_EQ(property(o.get(), u"DatabaseName"), u"LONGNAME");
    EXPECT_EQ(property(o.get(), u"Authentication"), u"0");
    EXPECT_EQ(property(o.get(), u"CatalogNodeNumber"), u"0");
}

TEST(DatabaseClassFuzzCorpus, EveryEntryBuildsAsTheReferenceSays) {
    int inputs = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "direntry")) {
        EXPECT_EQ(checkDirEntryInput(MGMTPROV_SCHEMA, input.data.data(), input.data.size()).failure, "") << input.name;
        ++inputs;
    }
    // An empty corpus folder would let the loop pass without checking anything; the lower bound
    // prevents that.
    EXPECT_GE(inputs, 20);
}

}  // namespace
