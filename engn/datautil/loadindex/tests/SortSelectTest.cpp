// The sort's selection and set-up: DUVODAV's values, the library checks
// and their sqlcodes, the loader codes' table, the encode type, the work
// directories of the data-manager sort and DEFERRED indexing.
#include <gtest/gtest.h>

#include "DatautilTestSupport.h"
#include "kvtnumbers.h"
#include "loadindexrig.h"
#include "sortlibrig.h"

namespace {

using ixtest::SortEnv;

// Takes the length from sqlerrml, not from a terminator, so a counted trailing NUL stays visible
// to the tests. A negative length is read as empty; converted to size_t it would become a huge
// count.
std::string tokenOf(const struct sqlca& ca) {
    return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(ca.sqlerrml, 0)));
}

// Runs the selection on a set of load blocks without a database. A SortEnv in the test supplies
// the library setting and has to be alive when select() is called; the outcome is then read from
// blocks_.acb, ca_ and the captured log.
class SortSelect : public ::testing::Test {
protected:
    SortSelect() : blocks_(pipetest::LoadBlocks::Counts{}, false) {
        // Opened up front because a selection can write a warning there; a test that reads the
        // messages closes the file first.
        blocks_.openMessageFile();
        sqloinca(&ca_);
    }
    int select() { return sqluSortSelect(0, &blocks_.cacb, &ca_); }
    // Looks at the function pointers as well as the choice, so that a choice of 0 beside a
    // library's functions does not pass.
    bool dataManagerSort() const {
        return blocks_.acb.sortChoice == 0 && blocks_.acb.sortFuncs.init == sqluDMSortInit &&
               blocks_.acb.sortFuncs.fetch == sqluDMSortFetch;
    }
    // Numbering the copies gives each call its own file, so one test can hold several libraries
    // with different contents or modes.
    std::string library(const char* from = TEST_SORT_LIBRARY, mode_t mode = 0755) {
        return ixtest::copyLibrary(folder_, from, "libsort" + std::to_string(++copies_) + ".so", mode);
    }

    datautiltest::DiagCapture diag_;
    zqtest::ScratchFolder folder_{"sortlib"};
    pipetest::LoadBlocks blocks_;
    struct sqlca ca_ {};
    int copies_ = 0;
};

TEST_F(SortSelect, NoUsableValueSelectsTheDataManagerSort) {
    // Unset, a lone letter and nothing but blanks: none of them counts as an error, so the sqlcode
    // has to stay 0 as well.
    for (const char* value : {static_cast<const char*>(nullptr), "x", "    "}) {
        SortEnv env(value);
        EXPECT_EQ(select(), 0) << (value ? value : "(unset)");
        EXPECT_TRUE(dataManagerSort());
        EXPECT_EQ(ca_.sqlcode, 0);
    }
    EXPECT_NE(diag_.all().find("Using DM Sort in Load..."), std::string::npos);
}

// A value that looks like a library choice but fails a check is an error and not a reason to use
// the built-in sort, which is why the init pointer has to stay null in each case.
TEST_F(SortSelect, ALibraryThatCannotBeUsedEndsTheSelectionWithoutFallback) {
    // Mode 0775 differs from the usable 0755 copy only in the group's write permission.
    const std::string writable = library(TEST_SORT_LIBRARY, 0775);
    struct Case {
        const char* what;
        std::string value;
        int32_t sqlcode;
        std::string token;
    };
    const std::vector<Case> cases = {
        {"a missing library", folder_.file("libnone.so"), -1109, folder_.file("libnone.so")},
        {"a relative name", "libkvttestsort.so", -1109, "libkvttestsort.so"},
        {"a group-writable file", writable, -1109, writable},
        {"a folder", folder_.path(), -1109, folder_.path()},
        {"a library without sqluSortFetch", library(TEST_SORT_NOFETCH_LIBRARY), -1108, ""},
    };
    for (const Case& c : cases) {
        SortEnv env(c.value.c_str());
        // Reset for each case, or a code and token left by the case before could satisfy the
        // checks.
        sqloinca(&ca_);
        EXPECT_EQ(select(), c.sqlcode) << c.what;
        EXPECT_EQ(ca_.sqlcode, c.sqlcode) << c.what;
        const std::string expected = c.token.empty() ? c.value + ", function sqluSortFetch" : c.token;
        // The token's length includes its terminating NUL.
        EXPECT_EQ(tokenOf(ca_), expected + '\0') << c.what;
        EXPECT_EQ(blocks_.acb.sortFuncs.init, nullptr) << c.what << ": no fallback";
    }
    EXPECT_NE(diag_.all().find("DUVODAV=" + writable), std::string::npos);
}

TEST_F(SortSelect, ALibraryThatRefusesTheLevelEndsTheLoadAndTheLogNamesIt) {
    const std::string path = library();
    // The second argument makes the test library refuse at its level check; the file itself is the
    // same one that other tests load successfully.
    SortEnv env(path.c_str(), "level");
    EXPECT_EQ(select(), -1108);
    EXPECT_EQ(tokenOf(ca_), path + ", function sqluSortCheckLvl" + '\0');
    EXPECT_NE(diag_.all().find("Incorrect version of " + path + "\xFF"), std::string::npos);
}

TEST_F(SortSelect, AGoodLibraryFillsTheTableInOrder) {
    const std::string path = library();
    SortEnv env(path.c_str());
    ASSERT_EQ(select(), 0);
    EXPECT_EQ(blocks_.acb.sortChoice, 1);
    const SQLU_SORT_FUNCS& f = blocks_.acb.sortFuncs;
    // The casts bring six function pointers of different types into one list for a single null
    // check.
    for (const void* entry : {(const void*)f.checkLvl, (const void*)f.init, (const void*)f.add, (const void*)f.complete,
                              (const void*)f.fetch, (const void*)f.terminate})
        EXPECT_NE(entry, nullptr);
    EXPECT_NE(f.init, sqluDMSortInit);
    EXPECT_NE(diag_.all().find("DUVODAV=" + path), std::string::npos);
}

TEST_F(SortSelect, ACollatingSequenceTypeOutsideTheLibrarysSelectsTheDataManagerSort) {
    const std::string path = library();
    SortEnv env(path.c_str());
    // The library is usable here and only the collating type rules it out. That case does fall
    // back to the built-in sort, returns 0 and leaves one warning, 3419, in the message file.
    blocks_.acb.collateType = 3;
    EXPECT_EQ(select(), 0);
    EXPECT_TRUE(dataManagerSort());
    blocks_.closeMessageFile();
    const auto messages = ixtest::messagesOf(blocks_);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 3419);
}

// Shows three token forms: for -1106 the library and function are joined by 0xFF, for -1108 and
// -1111 by ", function ", and for -1109 and -1112 the library stands alone. Codes that already are
// one of the sqlcodes listed map to themselves, and the unlisted 12345 becomes -1108.
TEST(SortSelectErrors, TheLoaderCodesTable) {
    struct Row {
        int32_t code;
        int32_t sqlcode;
        std::string token;
    };
    const std::string fn = "lib.so, function sqluSortInit";
    const std::vector<Row> rows = {
        {int32_t(0x800F0003), -1106, ""},
        {int32_t(SQLO_ENTRY_NOT_FOUND), -1106, std::string("lib.so\xFFsqluSortInit") + '\0'},
        {-1106, -1106, std::string("lib.so\xFFsqluSortInit") + '\0'},
        {int32_t(SQLO_ENTRY_NAME_NOT_VALID), -1111, fn + '\0'},
        {-1111, -1111, fn + '\0'},
        {int32_t(SQLO_MODULE_NOT_LIBRARY), -1108, fn + '\0'},
        {int32_t(SQLO_MODULE_NOT_LOADABLE), -1108, fn + '\0'},
        {-1108, -1108, fn + '\0'},
        {int32_t(SQLO_MODULE_NO_MEMORY), -1112, std::string("lib.so") + '\0'},
        {int32_t(SQLO_MODULE_NO_ROOM), -1112, std::string("lib.so") + '\0'},
        {int32_t(SQLO_NOT_FOUND), -1109, std::string("lib.so") + '\0'},
        {int32_t(SQLO_PATH_NOT_FOUND), -1109, std::string("lib.so") + '\0'},
        {-1109, -1109, std::string("lib.so") + '\0'},
        {12345, -1108, fn + '\0'},
    };
    for (const Row& r : rows) {
        // Zeroed for each row, so the first row's empty token shows that no text was put there.
        struct sqlca ca {};
        EXPECT_EQ(sqluSortLibErrToSqlca(r.code, "lib.so", "sqluSortInit", &ca), r.sqlcode) << std::hex << r.code;
        EXPECT_EQ(tokenOf(ca), r.token) << std::hex << r.code;
    }
    // A token of 70 bytes or more is cut to the sqlca's 70.
    struct sqlca ca {};
    // The 100-byte name fills the whole field: the length is 70 and no terminating NUL is counted,
    // unlike the short tokens above.
    const std::string longName(100, 'L');
    EXPECT_EQ(sqluSortLibErrToSqlca(int32_t(SQLO_NOT_FOUND), longName.c_str(), "", &ca), -1109);
    EXPECT_EQ(ca.sqlerrml, 70);
    EXPECT_EQ(std::string(ca.sqlerrmc, 70), longName.substr(0, 70));
}

// The result for 1208 is an error code and not a type; sqlulSortInit returns the same -2038 in the
// UTF-8 test below.
TEST(SortSelectErrors, TheEncodeTypeOfADatabaseCodePage) {
    EXPECT_EQ(sqluSortEncodeType(819), 0);
    EXPECT_EQ(sqluSortEncodeType(943), 1);
    EXPECT_EQ(sqluSortEncodeType(301), 2);
    EXPECT_EQ(sqluSortEncodeType(954), 3);
    EXPECT_EQ(sqluSortEncodeType(1234), 4);
    EXPECT_EQ(sqluSortEncodeType(1208), -2038);
}

// sqlulSortInit over a real database: the library refused for UTF-8, the
// work directories ignored by the data-manager sort, DEFERRED skipped.
class SortSelectInit : public SortSelect {
protected:
    // The blocks only point at the table's control block, so table_ has to stay in place while a
    // test uses them.
    void SetUp() override {
        blocks_.cacb.tableTCB = &table_.tcb;
        blocks_.acb.sortIndexSet = table_.set;
        blocks_.acb.sortIndexPageSize = 4096;
    }
    // Must be called inside engine_.run, which supplies the agent. The essentials carry &ca_, so a
    // test can check the returned code and the sqlca against each other.
    int init(sqle_agent_privatecb* agent) {
        blocks_.cacb.pAgentCB = agent;
        squeduessentials e{};
        e.agent = agent;
        e.ca = &ca_;
        return sqlulSortInit(&blocks_.cacb, &e, nullptr);
    }
    // The smallest table with something to sort: one INTEGER column and one index on it.
    ixtest::Table table_{{{SQLV_TYPE_INTEGER, 4, false}}, {{true, {{0}}}}};
    ixtest::Engine engine_;
};

TEST_F(SortSelectInit, AnOutsideLibraryIsRefusedForAUtf8Database) {
    const std::string path = library();
    SortEnv env(path.c_str());
    engine_.run([&](sqle_agent_privatecb* agent) {
        // Checks the premise first: with another code page the refusal below would not be the one
        // under test.
        ASSERT_EQ(agent->database->codepage, 1208u);
        EXPECT_EQ(init(agent), -2038);
        EXPECT_EQ(ca_.sqlcode, -2038);
    });
    EXPECT_NE(diag_.all().find("Unexpected encode type"), std::string::npos);
}

TEST_F(SortSelectInit, WorkDirectoriesAreIgnoredByTheDataManagerSort) {
    SortEnv env(nullptr);
    // A writable array, because the work directories are passed as char* and a string literal
    // would not convert.
    char dir[] = "/tmp";
    char* dirs[] = {dir};
    blocks_.acb.sortWorkDirs = dirs;
    blocks_.acb.sortWorkDirCount = 1;
    blocks_.acb.sortPages = 400;
    blocks_.acb.sortHeapPages = 64;
    engine_.run([&](sqle_agent_privatecb* agent) {
        // An ASSERT that fails here leaves only the lambda; the statements after run() are still
        // carried out.
        ASSERT_EQ(init(agent), 0);
        EXPECT_NE(blocks_.acb.sortHandle, nullptr);
        EXPECT_EQ(sqlulSortTerm(&blocks_.cacb, &ca_), 0);
        EXPECT_EQ(blocks_.acb.sortHandle, nullptr);
    });
    // The array is local to this test while blocks_ belongs to the fixture and outlives it, so the
    // pointer is cleared before the array goes.
    blocks_.acb.sortWorkDirs = nullptr;
    blocks_.closeMessageFile();
    const auto messages = ixtest::messagesOf(blocks_);
    ASSERT_EQ(messages.size(), 1u);
    // The ignored directories are reported as a warning only: init has already returned 0 and set
    // up a sort handle.
    EXPECT_EQ(messages[0].first, 3535);
    EXPECT_EQ(messages[0].second.substr(0, 5), "USING");
}

TEST_F(SortSelectInit, DeferredIndexingSetsUpNoSort) {
    // With this mode init succeeds without filling the function table or the key values, and the
    // later call to sqlulSortTerm must accept that nothing was set up.
    blocks_.options.indexMode = 3;
    engine_.run([&](sqle_agent_privatecb* agent) {
        EXPECT_EQ(init(agent), 0);
        EXPECT_EQ(blocks_.acb.sortFuncs.init, nullptr);
        EXPECT_EQ(blocks_.acb.keyValues, nullptr);
        EXPECT_EQ(sqlulSortTerm(&blocks_.cacb, &ca_), 0);
    });
}

}  // namespace
