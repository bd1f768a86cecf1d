// The ODBC data sources through cfgica: on this machine through unixODBC
// for real (a source that code 120 or 119 adds is listed by odbcinst and
// connected by isql on the test's back end), and the cache rules of every
// mode, the odd code for the system's sources and the even for the user's.
#include <string>
#include <vector>

#include "CfgOdbcTesting.h"
#include "CfgaTesting.h"
#include "programrun.h"

namespace {

using cfgatest::call;
using cfgatest::forwardedTasks;
using cfgatest::lastStatusIs;
using cfgatest::namesOf;
using cfgatest::RecordingClient;
using cfgatest::session;

cfgODBC source(const char* name) {
    cfgODBC entry;
    entry.setName(name);
    return entry;
}

class CfgOdbcTask : public cfgatest::CfgaTest {
protected:
    void SetUp() override {
        kvtcfgtest::odbcKindsFolder();
        setenv("KVT_ODBC_DRIVER", kvtcfgtest::testDriver(), 1);
        CfgaTest::SetUp();
    }
    void TearDown() override {
        CfgaTest::TearDown();
        unsetenv("KVT_ODBC_DRIVER");
        // The ODBC folder is the process's: take this test's sources away.
        sqlca ca{};
        for (CFG_CLI_ODBC_T kind : {CFG_CLI_ODBC_USER, CFG_CLI_ODBC_SYSTEM}) {
            cfgList<cfgODBC>* list = nullptr;
            cfgReadOdbcDataSources(kind, &list, &ca);
            for (const std::string& name : namesOf(list)) source(name.c_str()).remove(kind, &ca);
            cfgList<cfgODBC>::release(list);
        }
    }
    // The sources that unixODBC lists, as odbcinst prints them (it answers 1
    // when there is none).
    std::string listed() const {
        const zqtest::ProgramRun odbcinst(scratch_, "odbcinst");
        const zqtest::ProgramEnd end = odbcinst.run({"/usr/bin/odbcinst", "-q", "-s"}, {});
        EXPECT_TRUE(end.status == 0 || (end.status == 1 && end.out.find('[') == std::string::npos))
            << end.status << ": " << end.out << end.err;
        return end.out;
    }
    // isql's exit status on the source, with the back end's log-on.
    int isqlStatus(const char* name) const {
        std::vector<std::string> args = {"/usr/bin/isql", "-b", name};
        for (const std::string& word : kvtcfgtest::backendLogOn()) args.push_back(word);
        const zqtest::ProgramEnd end = kvtcfgtest::runIsql(scratch_, args);
        EXPECT_EQ(end.status, 0) << end.out << end.err;
        return end.status;
    }
    static bool holds(const std::string& listing, const char* name) {
        return listing.find("[" + std::string(name) + "]") != std::string::npos;
    }

    zqtest::ScratchFolder scratch_{"cfgaodbc"};
};

TEST_F(CfgOdbcTask, ASourceAddedByCode120Or119IsListedAndConnects) {
    startSession(64);
    ASSERT_EQ(call(73).rc, 0);
    cfgDB sample;
    ASSERT_NO_FATAL_FAILURE(kvtcfgtest::prepareSample(instance_, sample));
    ASSERT_EQ(call(8, &sample).rc, 0);
    ASSERT_EQ(call(114).rc, 0);
    ASSERT_EQ(call(113).rc, 0);

    cfgODBC user = source("SAMPLE");
    ASSERT_EQ(call(120, &user).rc, 0) << cfgatest::tokensOf(cfga::lastCallStatusForTests());
    EXPECT_EQ(namesOf(session().userOdbcList), std::vector<std::string>{"SAMPLE"});
    EXPECT_TRUE(namesOf(session().systemOdbcList).empty());
    EXPECT_TRUE(holds(listed(), "SAMPLE"));
    EXPECT_EQ(isqlStatus("SAMPLE"), 0);
    // A read of each kind finds the source where it was added.
    ASSERT_EQ(call(114).rc, 0);
    ASSERT_EQ(call(113).rc, 0);
    EXPECT_EQ(namesOf(session().userOdbcList), std::vector<std::string>{"SAMPLE"});
    EXPECT_TRUE(namesOf(session().systemOdbcList).empty());

    cfgDsnName name;
    name.setName("sample");
    ASSERT_EQ(call(122, &name).rc, 0);
    EXPECT_FALSE(holds(listed(), "SAMPLE"));
    cfgODBC system = source("SAMPLE");
    ASSERT_EQ(call(119, &system).rc, 0);
    EXPECT_EQ(namesOf(session().systemOdbcList), std::vector<std::string>{"SAMPLE"});
    EXPECT_TRUE(namesOf(session().userOdbcList).empty());
    EXPECT_TRUE(holds(listed(), "SAMPLE"));
    EXPECT_EQ(isqlStatus("SAMPLE"), 0);
    EXPECT_TRUE(forwardedTasks().empty());
}

TEST_F(CfgOdbcTask, ARenameWhoseAddFailsRestoresTheOldName) {
    startSession(64);
    ASSERT_EQ(call(114).rc, 0);
    cfgODBC old = source("OLDDSN");
    ASSERT_EQ(call(120, &old).rc, 0);
    // unixODBC could not read a name with ']' back: the add refuses it.
    cfgChgODBC change{&old, source("A]B")};
    EXPECT_EQ(call(126, &change).rc, SQLE_RC_PARAMETER_NOT_VALID);
    EXPECT_EQ(cfgatest::tokensOf(cfga::lastCallStatusForTests()), "name");
    EXPECT_TRUE(holds(listed(), "OLDDSN"));
    EXPECT_EQ(namesOf(session().userOdbcList), std::vector<std::string>{"OLDDSN"});

    cfgChgODBC works{&old, source("NEWDSN")};
    EXPECT_EQ(call(126, &works).rc, 0);
    const std::string after = listed();
    EXPECT_TRUE(holds(after, "NEWDSN"));
    EXPECT_FALSE(holds(after, "OLDDSN"));
    EXPECT_EQ(namesOf(session().userOdbcList), std::vector<std::string>{"NEWDSN"});
    // A rename of a name the cache lacks changes nothing.
    cfgODBC stranger = source("NOSUCH");
    cfgChgODBC missing{&stranger, source("OTHER")};
    EXPECT_EQ(call(126, &missing).rc, CFGICA_RC_NOT_FOUND);
    EXPECT_TRUE(lastStatusIs(CFGICA_RC_NOT_FOUND, "cfguODBC", {"NOSUCH"}));
}

TEST_F(CfgOdbcTask, ALocalResetRemovesOurSourcesAndEmptiesTheCache) {
    startSession(64);
    for (const char* name : {"ONE", "TWO"}) {
        cfgODBC entry = source(name);
        ASSERT_EQ(call(119, &entry).rc, 0);
    }
    EXPECT_EQ(namesOf(session().systemOdbcList), (std::vector<std::string>{"ONE", "TWO"}));
    ASSERT_EQ(call(117).rc, 0);
    ASSERT_NE(session().systemOdbcList, nullptr);
    EXPECT_EQ(session().systemOdbcList->count, 0);
    const std::string after = listed();
    EXPECT_FALSE(holds(after, "ONE"));
    EXPECT_FALSE(holds(after, "TWO"));
}

TEST_F(CfgOdbcTask, InSystemOnlyModeOnlyTheCachesChange) {
    startSession(65);
    cfgDsnName name;
    name.setName("ONE");
    EXPECT_EQ(call(121, &name).rc, CFGICA_RC_NOT_FOUND);
    EXPECT_TRUE(lastStatusIs(CFGICA_RC_NOT_FOUND, "cfguODBC", {"ONE"}));
    // An add before any read makes a cache of just that name.
    cfgODBC one = source("ONE");
    ASSERT_EQ(call(119, &one).rc, 0);
    EXPECT_EQ(namesOf(session().systemOdbcList), std::vector<std::string>{"ONE"});
    EXPECT_EQ(session().userOdbcList, nullptr);
    cfgODBC again = source("one");
    EXPECT_EQ(call(119, &again).rc, CFGICA_RC_EXISTS);
    EXPECT_TRUE(lastStatusIs(CFGICA_RC_EXISTS, "cfgaODBC", {"one"}));
    // The user's kind is another list.
    ASSERT_EQ(call(120, &again).rc, 0);
    EXPECT_EQ(namesOf(session().userOdbcList), std::vector<std::string>{"one"});
    EXPECT_FALSE(holds(listed(), "ONE"));

    name.setName("One");
    ASSERT_EQ(call(121, &name).rc, 0);
    EXPECT_TRUE(namesOf(session().systemOdbcList).empty());
    ASSERT_EQ(call(113).rc, 0);
    EXPECT_EQ(session().systemOdbcList->count, 0);
    ASSERT_EQ(call(118).rc, 0);
    EXPECT_EQ(session().userOdbcList->count, 0);
    EXPECT_TRUE(forwardedTasks().empty());
}

TEST_F(CfgOdbcTask, LookupsAndCopiesAnswerFromTheCache) {
    startSession(65);
    cfgGetODBC request{};
    request.name.setName("ONE");
    request.entry = reinterpret_cast<cfgODBC*>(&request);  // to be cleared
    EXPECT_EQ(call(123, &request).rc, 0);
    EXPECT_EQ(request.entry, nullptr);
    cfgList<cfgODBC>* list = reinterpret_cast<cfgList<cfgODBC>*>(&list);
    EXPECT_EQ(call(115, &list).rc, 0);
    EXPECT_EQ(list, nullptr);

    for (const char* name : {"ONE", "TWO"}) {
        cfgODBC entry = source(name);
        ASSERT_EQ(call(120, &entry).rc, 0);
    }
    request.name.setName("two");
    ASSERT_EQ(call(124, &request).rc, 0);
    ASSERT_NE(request.entry, nullptr);
    EXPECT_STREQ(request.entry->name, "TWO");
    EXPECT_EQ(call(180, request.entry).rc, 0);
    request.name.setName("THREE");
    EXPECT_EQ(call(124, &request).rc, CFGICA_RC_NOT_FOUND);
    EXPECT_TRUE(lastStatusIs(CFGICA_RC_NOT_FOUND, "cfggODBC", {"THREE"}));
    EXPECT_EQ(request.entry, nullptr);
    // The system's kind holds nothing: no entry and no error.
    request.name.setName("ONE");
    EXPECT_EQ(call(123, &request).rc, 0);
    EXPECT_EQ(request.entry, nullptr);

    ASSERT_EQ(call(116, &list).rc, 0);
    cfgDsnName gone;
    gone.setName("ONE");
    ASSERT_EQ(call(122, &gone).rc, 0);
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"ONE", "TWO"}));
    EXPECT_EQ(call(177, list).rc, 0);
}

TEST_F(CfgOdbcTask, RemotelyTheKindsCodeIsForwardedAndWarningsChangeTheCache) {
    startSession(76);
    // A read whose list is empty leaves a new empty cache.
    RecordingClient::instance().script({.fill = [](void* data) {
        *static_cast<cfgList<cfgODBC>**>(data) = cfgList<cfgODBC>::create();
    }});
    ASSERT_EQ(call(114).rc, 0);
    ASSERT_NE(session().userOdbcList, nullptr);
    EXPECT_EQ(session().userOdbcList->count, 0);
    // A warning tells that the source was added, or removed: the cache follows.
    RecordingClient::instance().script({.rc = 3});
    cfgODBC old = source("OLD");
    EXPECT_EQ(call(120, &old).rc, 3);
    EXPECT_EQ(namesOf(session().userOdbcList), std::vector<std::string>{"OLD"});

    // A rename is a remove and an add, and a failed add another add.
    std::vector<std::string> added;
    auto recordAdd = [&](void* data) { added.push_back(static_cast<cfgODBC*>(data)->name); };
    RecordingClient::instance().script({});
    RecordingClient::instance().script({.rc = -2039, .sqlcode = -2039, .fill = recordAdd});
    RecordingClient::instance().script({.fill = recordAdd});
    cfgChgODBC change{&old, source("NEW")};
    EXPECT_EQ(call(126, &change).rc, -2039);
    EXPECT_EQ(cfga::lastCallStatusForTests().sqlcode, -2039);
    EXPECT_EQ(added, (std::vector<std::string>{"NEW", "OLD"}));
    EXPECT_EQ(namesOf(session().userOdbcList), std::vector<std::string>{"OLD"});

    RecordingClient::instance().script({.rc = 2});
    cfgDsnName name;
    name.setName("OLD");
    EXPECT_EQ(call(122, &name).rc, 2);
    EXPECT_TRUE(namesOf(session().userOdbcList).empty());
    // A reset that fails leaves the cache; the system's codes are the odd ones.
    cfgODBC sys = source("SYS");
    ASSERT_EQ(call(119, &sys).rc, 0);
    RecordingClient::instance().script({.rc = -1, .sqlcode = -1});
    EXPECT_EQ(call(117).rc, -1);
    EXPECT_EQ(namesOf(session().systemOdbcList), std::vector<std::string>{"SYS"});
    EXPECT_EQ(call(117).rc, 0);
    EXPECT_EQ(session().systemOdbcList->count, 0);
    EXPECT_EQ(forwardedTasks(), (std::vector<int>{114, 120, 122, 120, 120, 122, 119, 117, 117}));
}

}  // namespace
