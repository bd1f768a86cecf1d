// The system database directory through cfgica: read, reset (which keeps
// the entries registered through LDAP), catalogue, uncatalogue and change in
// every mode, generated aliases, the copy handed out, and the directories
// read for the caller alone: at a path and of another instance.
#include <cstring>
#include <string>
#include <vector>

#include "CfgaTesting.h"
#include "dirstore.h"
#include "sqloinst.h"

namespace {

using cfgatest::call;
using cfgatest::forwardedTasks;
using cfgatest::kModes;
using cfgatest::lastStatusIs;
using cfgatest::namesOf;
using cfgatest::RecordingClient;
using cfgatest::session;
using kvt::inst::DirectoryKind;

// An empty alias gives an empty database name as well, because one argument fills both; the alias
// tests pass "" here to get an entry without a name.
cfgDB remoteDatabase(const char* alias, const char* comment = "") {
    cfgDB database;
    database.setName(alias);
    database.setDbname(alias);
    database.setType('1');
    database.setNodename("NODE1");
    database.setComment(comment);
    return database;
}

// Compares two places that a request can change: the session's dbDirList, which the tests read
// through namesOf, and the instance's database directory on disk, which the helpers below read
// past the session. An entry in the first but not in the second was only cached.
class CfgDbDir : public cfgatest::CfgaTest {
protected:
    // Whatever the reason findEntry gives for a non-zero answer, the alias counts as not
    // catalogued.
    bool catalogued(const std::string& alias) const {
        kvt::inst::DirEntry entry;
        return kvt::inst::findEntry(instance_.layout().databaseDirectory(), DirectoryKind::Database, alias, entry) == 0;
    }
    // Use it for an alias known to be in the directory: the lookup's own result is not reported,
    // only the text that was found.
    std::string commentOf(const std::string& alias) const {
        kvt::inst::DirEntry entry;
        kvt::inst::findEntry(instance_.layout().databaseDirectory(), DirectoryKind::Database, alias, entry);
        return entry.get("comment");
    }
};

TEST_F(CfgDbDir, AResetEmptiesTheCacheButForTheEntriesRegisteredThroughLdap) {
    for (const auto& mode : kModes) {
        SCOPED_TRACE(mode.name);
        // The task lists expected below begin with this pass's own 73, so each mode needs a
        // restart that leaves no recorded calls behind.
        restart(mode.code);
        ASSERT_EQ(call(73).rc, 0);
        for (const char* alias : {"SALES", "STOCK"}) {
            cfgDB database = remoteDatabase(alias);
            ASSERT_EQ(call(8, &database).rc, 0);
        }
        cfgDB registered = remoteDatabase("LDAPDB");
        // This entry gets type '4' and goes straight into the list instead of through code 8. The
        // reset tells it from the two type '1' entries and keeps it.
        registered.setType('4');
        ASSERT_NE(session().dbDirList->append(registered), nullptr);
        ASSERT_EQ(call(85).rc, 0);
        EXPECT_EQ(namesOf(session().dbDirList), std::vector<std::string>{"LDAPDB"});
        EXPECT_FALSE(catalogued("SALES"));
        if (mode.mode == CFGICA_MODE_REMOTE) {
            // There are two 8s, for SALES and STOCK; LDAPDB was appended directly and so sent no
            // request.
            EXPECT_EQ(forwardedTasks(), (std::vector<int>{73, 8, 8, 85}));
        }
    }
    // A reset before any read leaves an empty list; a remote reset that
    // fails returns at once.
    restart(65);
    ASSERT_EQ(call(85).rc, 0);
    ASSERT_NE(session().dbDirList, nullptr);
    restart(76);
    RecordingClient::instance().script({.rc = -1, .sqlcode = -1});
    EXPECT_EQ(call(85).rc, -1);
    // The list stays null here, while the reset in mode 65 above left an empty one. Code that
    // follows a reset has to allow for both.
    EXPECT_EQ(session().dbDirList, nullptr);
}

TEST_F(CfgDbDir, CataloguesAndUncataloguesReachTheDirectoryTheServerOrOnlyTheCache) {
    for (const auto& mode : kModes) {
        SCOPED_TRACE(mode.name);
        restart(mode.code);
        cfgDB sales = remoteDatabase("SALES");
        // Nothing has read the directory yet, so there is no list to work on, and both requests
        // are refused. The token "73" is the diagnostic number for a missing list, which the
        // database-manager tests see too; it is not the task code of the read.
        EXPECT_EQ(call(8, &sales).rc, CFGICA_RC_INTERNAL);
        EXPECT_TRUE(lastStatusIs(CFGICA_RC_INTERNAL, "cfgaDb", {"73"}));
        // Lower case on purpose: the entry is catalogued as SALES, and code 10 has to find it
        // without regard to case.
        char alias[] = "sales";
        EXPECT_EQ(call(10, alias).rc, CFGICA_RC_INTERNAL);
        EXPECT_TRUE(lastStatusIs(CFGICA_RC_INTERNAL, "cfgdDB", {"73"}));

        ASSERT_EQ(call(73).rc, 0);
        ASSERT_EQ(call(8, &sales).rc, 0);
        EXPECT_EQ(namesOf(session().dbDirList), std::vector<std::string>{"SALES"});
        // The list holds a copy, so the caller's entry may go away after the call, as the
        // loop-local ones in the reset test do.
        EXPECT_NE(session().dbDirList->first(), &sales);
        // Only local mode writes this machine's directory; in the other modes the entry is in the
        // session's list and not on this disk.
        EXPECT_EQ(catalogued("SALES"), mode.mode == CFGICA_MODE_LOCAL);
        char unknown[] = "NONE";
        EXPECT_EQ(call(10, unknown).rc, CFGICA_RC_NOT_FOUND);
        EXPECT_TRUE(lastStatusIs(CFGICA_RC_NOT_FOUND, "cfgdDB", {"NONE"}));
        ASSERT_EQ(call(10, alias).rc, 0);
        EXPECT_TRUE(namesOf(session().dbDirList).empty());
        EXPECT_FALSE(catalogued("SALES"));
        if (mode.mode == CFGICA_MODE_REMOTE) {
            // The two requests refused before the read and the uncatalogue of NONE are not in this
            // list: they are checked against the cache before anything is forwarded.
            EXPECT_EQ(forwardedTasks(), (std::vector<int>{73, 8, 10}));
            // The server gets the caller's own pointers for codes 8 and 10, whereas code 50
            // further down sends a copy.
            EXPECT_EQ(RecordingClient::instance().calls()[1].data, &sales);
            EXPECT_EQ(RecordingClient::instance().calls()[2].data, alias);
        }
    }
}

TEST_F(CfgDbDir, Code231GivesAnEmptyAliasOneOfItsOwnAndReachesTheServerAsCode8) {
    startSession(76);
    ASSERT_EQ(call(73).rc, 0);
    std::vector<std::string> sent;
    // One script for each of the two catalogues below. They are set after the 73 so that the read
    // does not use one up, and they note the name as the server receives it.
    for (int i = 0; i < 2; ++i)
        RecordingClient::instance().script({.fill = [&](void* data) { sent.push_back(static_cast<cfgDB*>(data)->name); }});
    cfgDB generated = remoteDatabase("");
    ASSERT_EQ(call(231, &generated).rc, 0);
    // The generated alias is written back into the caller's entry, which is how the caller learns
    // it.
    const std::string alias = generated.name;
    EXPECT_EQ(alias.substr(0, 3), "DBA");
    // At least one hexadecimal digit must follow the prefix and the whole may have eight
    // characters: DBA1F would pass, DBA alone would not.
    EXPECT_GE(alias.size(), 4u);
    EXPECT_LE(alias.size(), 8u);
    EXPECT_EQ(alias.find_first_not_of("0123456789ABCDEF", 3), std::string::npos) << alias;
    // The same entry through code 8 keeps its empty alias, although the server sees task 8 both
    // times.
    cfgDB unnamed = remoteDatabase("");
    ASSERT_EQ(call(8, &unnamed).rc, 0);
    EXPECT_EQ(sent, (std::vector<std::string>{alias, ""}));
    EXPECT_EQ(forwardedTasks(), (std::vector<int>{73, 8, 8}));
    EXPECT_EQ(namesOf(session().dbDirList), (std::vector<std::string>{alias, ""}));
}

TEST_F(CfgDbDir, CopiesAreNullWithoutEntriesAndTheCallersOwn) {
    startSession(64);
    // The pointer starts as its own address, a value that is neither null nor a list, so a null
    // afterwards was written by the call.
    cfgList<cfgDB>* list = reinterpret_cast<cfgList<cfgDB>*>(&list);
    EXPECT_EQ(call(2, &list).rc, 0);
    EXPECT_EQ(list, nullptr);
    ASSERT_EQ(call(73).rc, 0);
    // Now the list exists but is empty, and the answer is null again: code 2 does not tell an
    // unread directory from an empty one.
    list = reinterpret_cast<cfgList<cfgDB>*>(&list);
    EXPECT_EQ(call(2, &list).rc, 0);
    EXPECT_EQ(list, nullptr);
    for (const char* alias : {"SALES", "STOCK"}) {
        cfgDB database = remoteDatabase(alias);
        ASSERT_EQ(call(8, &database).rc, 0);
    }
    ASSERT_EQ(call(2, &list).rc, 0);
    char gone[] = "SALES";
    ASSERT_EQ(call(10, gone).rc, 0);
    // SALES left the session's list after the copy was made and is still in the copy, so the two
    // share no entries.
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"SALES", "STOCK"}));
    EXPECT_EQ(call(167, list).rc, 0);
    // A read replaces the cache with what the directory holds.
    ASSERT_EQ(call(73).rc, 0);
    EXPECT_EQ(namesOf(session().dbDirList), std::vector<std::string>{"STOCK"});
}

TEST_F(CfgDbDir, AChangeWhoseCatalogueFailsPutsTheCurrentEntryBack) {
    startSession(64);
    ASSERT_EQ(call(73).rc, 0);
    cfgDB current = remoteDatabase("SALES", "before");
    ASSERT_EQ(call(8, &current).rc, 0);
    // A comment that would break the directory's line: the catalogue refuses it.
    cfgChgDB change{&current, remoteDatabase("SALES2", "one\ntwo")};
    // SALES is uncatalogued, SALES2 is refused, and SALES is catalogued again. The caller still
    // gets the failure of the catalogue, with the refused field as its token, and not the success
    // of putting the entry back.
    EXPECT_EQ(call(72, &change).rc, SQLE_RC_PARAMETER_NOT_VALID);
    EXPECT_EQ(cfgatest::tokensOf(cfga::lastCallStatusForTests()), "comment");
    EXPECT_TRUE(catalogued("SALES"));
    EXPECT_FALSE(catalogued("SALES2"));
    EXPECT_EQ(namesOf(session().dbDirList), std::vector<std::string>{"SALES"});

    // The alias may stay the same, because the old entry is removed before the new one is added.
    cfgChgDB works{&current, remoteDatabase("SALES", "after")};
    EXPECT_EQ(call(72, &works).rc, 0);
    EXPECT_EQ(commentOf("SALES"), "after");
    EXPECT_STREQ(session().dbDirList->first()->comment, "after");

    // Remotely an uncatalogue that warns ends the change with its warning.
    call(1);
    startSession(76);
    ASSERT_EQ(call(73).rc, 0);
    ASSERT_EQ(call(8, &current).rc, 0);
    RecordingClient::instance().script({.rc = 7});
    EXPECT_EQ(call(72, &works).rc, 7);
    // A positive code stops the change as well: the last task is the uncatalogue, so no catalogue
    // with task 8 followed it.
    EXPECT_EQ(RecordingClient::instance().calls().back().task, 10);
}

TEST_F(CfgDbDir, TheDirectoryAtAPathComesFromTheClassLibraryOrTheServer) {
    startSession(64);
    cfgLocalDbDirRecord record{"/none", reinterpret_cast<cfgList<cfgDB>*>(&record)};
    EXPECT_EQ(call(50, &record).rc, -1031);
    ASSERT_NE(record.list, nullptr);
    // A failed local read still hands out an empty list, which the caller has to release.
    EXPECT_EQ(record.list->count, 0);
    EXPECT_EQ(call(167, record.list).rc, 0);
    EXPECT_EQ(session().dbDirList, nullptr);

    // The server gets a copy of the record; its list is taken when the
    // request succeeded and the list has entries.
    call(1);
    startSession(76);
    std::string sentPath;
    auto serverList = [&](void* data) {
        auto& request = *static_cast<cfgLocalDbDirRecord*>(data);
        sentPath = request.path;
        request.list = cfgList<cfgDB>::create();
        request.list->append(remoteDatabase("FAR"));
    };
    RecordingClient::instance().script({.fill = serverList});
    EXPECT_EQ(call(50, &record).rc, 0);
    EXPECT_EQ(sentPath, "/none");
    // Since the server writes into a copy, its list reaches the caller's record only when the call
    // takes it over.
    EXPECT_NE(RecordingClient::instance().calls()[0].data, &record);
    EXPECT_EQ(RecordingClient::instance().calls()[0].task, 50);
    EXPECT_EQ(namesOf(record.list), std::vector<std::string>{"FAR"});
    EXPECT_EQ(call(167, record.list).rc, 0);
    RecordingClient::instance().script({.rc = 3, .fill = serverList});
    EXPECT_EQ(call(50, &record).rc, 3);
    // The pointer released above was still in the record, and the server did fill in a list. The
    // null shows that the call overwrites the field after a failure too.
    EXPECT_EQ(record.list, nullptr);
}

TEST_F(CfgDbDir, AnotherInstancesDirectoryIsReadAndTheSessionsInstanceComesBack) {
    const auto other = kvt::inst::InstanceLayout::make(instance_.root(), "KVTB");
    ASSERT_EQ(kvt::inst::createInstance(*other), 0);
    ASSERT_EQ(kvt::inst::addEntry(other->databaseDirectory(), DirectoryKind::Database,
                                  {{"alias", "THEIRS"}, {"database", "THEIRS"}, {"type", "1"}, {"node", "N1"}}),
              0);
    startSession(64);
    // Asks the instance library and not the session, so it shows whether the switch to the other
    // instance was really undone.
    auto currentInstance = [] {
        char name[SQLO_INSTANCE_NAME_SIZE] = {};
        EXPECT_EQ(sqlogins(name), 0);
        return std::string(name);
    };
    // A marker that is no list: the successful call must replace it, and the failing ones below
    // must leave it as it is.
    auto* const untouched = reinterpret_cast<cfgList<cfgDB>*>(&currentInstance);
    cfgInstDbDirRecord record{"KVTB", untouched};
    ASSERT_EQ(call(110, &record).rc, 0);
    EXPECT_EQ(namesOf(record.list), std::vector<std::string>{"THEIRS"});
    EXPECT_EQ(call(167, record.list).rc, 0);
    EXPECT_EQ(currentInstance(), "KVTT");
    EXPECT_EQ(session().dbDirList, nullptr);

    struct Case {
        const char* what;
        const char* target;
        const char* sessionInstance;
    };
    // In the first case the other instance cannot be entered. In the second KVTB can be entered,
    // but the way back fails, and the call then hands out no list even though KVTB has an entry.
    for (const Case c : {Case{"the switch fails", "NOSUCH", "KVTT"}, Case{"the switch back fails", "KVTB", "GONE"}}) {
        SCOPED_TRACE(c.what);
        // The call goes back to the instance named in the session, so a name that does not exist
        // makes the return fail.
        std::strcpy(session().instanceName, c.sessionInstance);
        cfgInstDbDirRecord failing{};
        std::strcpy(failing.instance, c.target);
        failing.list = untouched;
        EXPECT_LT(call(110, &failing).rc, 0);
        EXPECT_LT(cfga::lastCallStatusForTests().sqlcode, 0);
        EXPECT_EQ(failing.list, untouched);
    }
}

}  // namespace
