// Configuration by token: the database manager's items of the current
// instance and a store database's items by alias, read and updated all at
// once, seen by another process.
#include <sys/wait.h>
#include <unistd.h>

#include "StoreTesting.h"
#include "cfgfile.h"
#include "sqlf.h"

namespace {

using namespace kvtstoretest;

// Each test starts from a newly created SAMPLE on an instance of its own, so the expected starting
// values hold whatever order the tests run in. The helpers put the sqlca's code and the call's
// outcome into one number, and 0 means the call succeeded.
class KvtCfgTokens : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlcodeOf([](sqlca* ca) { return sqlecrea("SAMPLE", nullptr, nullptr, nullptr, nullptr, 0, nullptr, ca); }),
                  0);
    }
    StoreInstance m_store;

    // The vector is a copy, but its entries hold addresses, so the values read land in the
    // caller's own variables.
    static int32_t readDb(const char* alias, std::vector<sqlfupd> items) {
        return sqlcodeOf([&](sqlca* ca) {
            return sqlfxdb(alias, static_cast<uint16_t>(items.size()), items.data(), ca);
        });
    }
    static int32_t updateDb(const char* alias, std::vector<sqlfupd> items) {
        return sqlcodeOf([&](sqlca* ca) {
            return sqlfudb(alias, static_cast<uint16_t>(items.size()), items.data(), ca);
        });
    }
    // Only the address is kept and the cast drops the type, so the variable must have the token's
    // width: int16_t for APPLHEAPSZ, uint16_t for MAXLOCKS, a char array for CODESET. It must also
    // outlive the call that uses the item.
    template <typename Value>
    static sqlfupd item(uint16_t token, Value& value) {
        return {token, reinterpret_cast<char*>(&value)};
    }
};

TEST_F(KvtCfgTokens, ApplicationHeapIsRaisedAndAnotherProcessSeesIt) {
    int16_t heap = 0;
    ASSERT_EQ(readDb("SAMPLE", {item(kvt::inst::SQLF_DBTN_APPLHEAPSZ, heap)}), 0);
    EXPECT_EQ(heap, 256);
    heap = 4096;
    // The alias is given in lower case here and in upper case in the child, and both must reach
    // the same database.
    ASSERT_EQ(updateDb("sample", {item(kvt::inst::SQLF_DBTN_APPLHEAPSZ, heap)}), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child inherits heap with 4096 already in it, so it reads into a variable of its own
        // that starts at 0.
        int16_t seen = 0;
        sqlca ca;
        sqlfupd one{kvt::inst::SQLF_DBTN_APPLHEAPSZ, reinterpret_cast<char*>(&seen)};
        // The verdict travels as the exit status, because a failed expectation in the child would
        // not reach the parent's test result. _exit runs no destructors, so the child's copy of
        // m_store is not torn down while the parent still uses the instance.
        _exit(sqlfxdb("SAMPLE", 1, &one, &ca) == 0 && ca.sqlcode == 0 && seen == 4096 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process did not read 4096";
}

TEST_F(KvtCfgTokens, UpdateWithOneRefusedItemChangesNothing) {
    // A valid value that stands first in each case. An update that stored items one by one would
    // leave 1024 behind, while the check after each case wants the initial 256.
    int16_t heap = 1024;
    uint16_t maxlocks = 200;  // its range ends at 100
    char codeSet[10] = "X";
    int16_t unknown = 1;
    struct Case {
        const char* what;
        std::vector<sqlfupd> items;
        int32_t code;
    } cases[] = {
        {"a value out of its range", {item(kvt::inst::SQLF_DBTN_APPLHEAPSZ, heap), item(kvt::inst::SQLF_DBTN_MAXLOCKS, maxlocks)},
         SQLF_RC_INVALID_VALUE},
        {"an unknown token", {item(kvt::inst::SQLF_DBTN_APPLHEAPSZ, heap), item(9999, unknown)}, SQLF_RC_INVALID_VALUE},
        {"a read-only parameter", {item(kvt::inst::SQLF_DBTN_APPLHEAPSZ, heap), item(kvt::inst::SQLF_DBTN_CODESET, codeSet)},
         SQLF_RC_READ_ONLY},
    };
    for (Case& c : cases) {
        sqlca ca;
        // Called without updateDb so that the two results stay apart: the function itself returns
        // 0, and the refusal is in ca.sqlcode.
        ASSERT_EQ(sqlfudb("SAMPLE", static_cast<uint16_t>(c.items.size()), c.items.data(), &ca), 0);
        EXPECT_EQ(ca.sqlcode, c.code) << c.what;
        int16_t now = 0;
        ASSERT_EQ(readDb("SAMPLE", {item(kvt::inst::SQLF_DBTN_APPLHEAPSZ, now)}), 0);
        EXPECT_EQ(now, 256) << c.what;
    }
}

TEST_F(KvtCfgTokens, TextsAndWidthsFollowTheTable) {
    char codeSet[10] = {};
    char territory[6] = {};
    uint16_t maxlocks = 0;
    ASSERT_EQ(readDb("SAMPLE", {item(kvt::inst::SQLF_DBTN_CODESET, codeSet), item(kvt::inst::SQLF_DBTN_TERRITORY, territory),
                                item(kvt::inst::SQLF_DBTN_MAXLOCKS, maxlocks)}),
              0);
    EXPECT_STREQ(codeSet, "UTF-8");
    EXPECT_STREQ(territory, "US");
    EXPECT_EQ(maxlocks, 10);
}

TEST_F(KvtCfgTokens, ManagerItemsOfTheCurrentInstance) {
    // 7 is neither of the values expected below, so a read that left the variable untouched would
    // show. It is set again before the second read for the same reason.
    uint16_t dirCache = 7;
    sqlfupd one{kvt::inst::SQLF_KTN_DIR_CACHE, reinterpret_cast<char*>(&dirCache)};
    ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlfxsys(1, &one, ca); }), 0);
    EXPECT_EQ(dirCache, 1);
    dirCache = 0;
    ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlfusys(1, &one, ca); }), 0);
    dirCache = 7;
    ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlfxsys(1, &one, ca); }), 0);
    EXPECT_EQ(dirCache, 0);
    uint16_t nodeType = 1;
    sqlfupd readOnly{kvt::inst::SQLF_KTN_NODETYPE, reinterpret_cast<char*>(&nodeType)};
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlfusys(1, &readOnly, ca); }), SQLF_RC_READ_ONLY);
}

TEST_F(KvtCfgTokens, AliasOrInstanceThatIsNotThereIsRefused) {
    int16_t heap = 0;
    EXPECT_EQ(readDb("NOSUCH", {item(kvt::inst::SQLF_DBTN_APPLHEAPSZ, heap)}), SQLE_RC_ALIAS_NOT_FOUND);
    // An alias that starts with a digit gets the same code as one that is merely not catalogued.
    EXPECT_EQ(updateDb("1BAD", {item(kvt::inst::SQLF_DBTN_APPLHEAPSZ, heap)}), SQLE_RC_ALIAS_NOT_FOUND);
    sqlfupd noValue{kvt::inst::SQLF_DBTN_APPLHEAPSZ, nullptr};
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlfxdb("SAMPLE", 1, &noValue, ca); }), SQLE_RC_PARAMETER_NOT_VALID);

    // Copied into a string, since the pointer from getenv need not stay valid once the variable is
    // removed.
    const std::string instance = getenv("KVTINSTANCE");
    unsetenv("KVTINSTANCE");
    sqlo_force_refresh_env();
    uint16_t dirCache = 0;
    sqlfupd one{kvt::inst::SQLF_KTN_DIR_CACHE, reinterpret_cast<char*>(&dirCache)};
    // An EXPECT and not an ASSERT: a failure must still go on to the lines that put the variable
    // back, or the teardown and later tests would run without an instance name.
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlfxsys(1, &one, ca); }), SQLE_RC_NO_INSTANCE);
    setenv("KVTINSTANCE", instance.c_str(), 1);
    sqlo_force_refresh_env();
}

}  // namespace
