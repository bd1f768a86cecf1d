// Many parameters in one call: the database manager's of the current
// instance and a store database's by alias, each in its parameter's width,
// read from one read of the block (a writer in another process never lets
// a reader see half an update), and the refusals that write nothing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "StoreTesting.h"
#include "cfgfile.h"
#include "sqlf.h"
#include "sqloenv.h"

namespace {

using namespace kvtstoretest;
namespace ki = kvt::inst;

// Each test starts with a database SAMPLE made with default settings. The instance member is
// constructed before SetUp, so it is in place when sqlecrea runs.
class KvtCfgGet : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlcodeOf([](sqlca* ca) { return sqlecrea("SAMPLE", nullptr, nullptr, nullptr, nullptr, 0, nullptr, ca); }),
                  0);
    }
    // Stores only the token and the address, not the size. The variable must therefore be as wide
    // as the parameter and must outlive the call. For a char array the address is that of its
    // first byte.
    template <typename Value>
    static kvtCfgItem item(int32_t token, Value& value) {
        return {token, reinterpret_cast<char*>(&value), 0};
    }
    // A null alias reads the database manager's configuration, and any other value names a
    // database. The items are taken by value, so the array stays alive for the whole call.
    static int32_t get(std::vector<kvtCfgItem> items, const char* alias = nullptr) {
        kvtCfgRequest request{int32_t(items.size()), items.data(), 10, const_cast<char*>(alias)};
        return sqlcodeOf([&](sqlca* ca) { return kvtCfgGet(SQLE_API_VERSION, &request, ca); });
    }
    // No width is passed on, so callers spell out the type, as in update<int16_t>. A plain literal
    // would deduce int, whatever width the parameter has.
    template <typename Value>
    static int32_t update(uint16_t token, Value value) {
        sqlfupd one{token, reinterpret_cast<char*>(&value)};
        return sqlcodeOf([&](sqlca* ca) { return sqlfusys(1, &one, ca); });
    }
    StoreInstance m_store;
};

TEST_F(KvtCfgGet, EveryWidthOfTheManagersParametersAgreesWithTheSingleReads) {
    ASSERT_EQ(update<int16_t>(ki::SQLF_KTN_AGENTPRI, -1), 0);
    ASSERT_EQ(update<int32_t>(ki::SQLF_KTN_MAXAGENTS, 400), 0);
    // Needs more than 32 bits: a value cut to its low half would read back as 5.
    ASSERT_EQ(update<int64_t>(ki::SQLF_KTN_INSTANCE_MEMORY, 0x100000005LL), 0);
    ASSERT_EQ(update<float>(ki::SQLF_KTN_CPUSPEED, 0.25f), 0);
    char service[15] = "kvtsvc";
    sqlfupd text{ki::SQLF_KTN_SVCENAME, service};
    ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlfusys(1, &text, ca); }), 0);
    sqlfupd list{ki::SQLF_KTN_DFENCRYPTLIST, const_cast<char*>("\x02\x04")};
    ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlfusys(1, &list, ca); }), 0);

    // Sentinels after each value show that nothing wider than it is written.
    struct {
        uint16_t nodeType = 0xAAAA;
        int16_t agentPri = 0;
        // Directly follows agentPri, which sits at offset 2. A four-byte write of -1 there would
        // spill into offsets 4 and 5 and turn 0x5A5A into 0xFFFF.
        uint16_t guard1 = 0x5A5A;
        int32_t maxAgents = 0;
        int64_t memory = 0;
        float cpu = 0;
        char svce[15] = {};
        char list[24] = {};
    } v;
    EXPECT_EQ(get({item(ki::SQLF_KTN_NODETYPE, v.nodeType), item(ki::SQLF_KTN_AGENTPRI, v.agentPri),
                   item(ki::SQLF_KTN_MAXAGENTS, v.maxAgents), item(ki::SQLF_KTN_INSTANCE_MEMORY, v.memory),
                   item(ki::SQLF_KTN_CPUSPEED, v.cpu), item(ki::SQLF_KTN_SVCENAME, v.svce),
                   item(ki::SQLF_KTN_DFENCRYPTLIST, v.list)}),
              0);
    EXPECT_EQ(v.nodeType, 4);
    EXPECT_EQ(v.agentPri, -1);
    EXPECT_EQ(v.guard1, 0x5A5A);
    EXPECT_EQ(v.maxAgents, 400);
    EXPECT_EQ(v.memory, 0x100000005LL);
    EXPECT_EQ(v.cpu, 0.25f);
    EXPECT_STREQ(v.svce, "kvtsvc");
    EXPECT_STREQ(v.list, "\x02\x04");

    // Reads one parameter again through the older single call, which must agree with the value
    // from the combined read.
    int32_t single = 0;
    sqlfupd one{ki::SQLF_KTN_MAXAGENTS, reinterpret_cast<char*>(&single)};
    ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlfxsys(1, &one, ca); }), 0);
    EXPECT_EQ(single, v.maxAgents);
}

TEST_F(KvtCfgGet, ADatabaseNameReadsThatAliasesConfiguration) {
    sqlfupd one{};
    int16_t heap = 4096;
    one = {ki::SQLF_DBTN_APPLHEAPSZ, reinterpret_cast<char*>(&heap)};
    ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlfudb("SAMPLE", 1, &one, ca); }), 0);
    uint16_t seen = 0;
    char codeSet[10] = {};
    // The alias is found although it is written in lower case. One call returns both the number
    // just written and a text set when the database was created.
    EXPECT_EQ(get({item(ki::SQLF_DBTN_APPLHEAPSZ, seen), item(ki::SQLF_DBTN_CODESET, codeSet)}, "sample"), 0);
    EXPECT_EQ(seen, 4096);
    EXPECT_STREQ(codeSet, "UTF-8");
    EXPECT_EQ(get({item(ki::SQLF_DBTN_APPLHEAPSZ, seen)}, "NOSUCH"), SQLE_RC_ALIAS_NOT_FOUND);
}

TEST_F(KvtCfgGet, RefusedItemsWriteNoValue) {
    struct Case {
        const char* what;
        // Wider than the 16-bit token of sqlfupd, so the range must be checked before narrowing.
        // Cut to 16 bits, 0x10000 + SQLF_KTN_MAXAGENTS would become the valid SQLF_KTN_MAXAGENTS.
        int32_t token;
        const char* alias;
        int32_t code;
    } cases[] = {
        {"an unknown token", 9999, nullptr, SQLF_RC_INVALID_VALUE},
        {"a token above 16 bits", 0x10000 + ki::SQLF_KTN_MAXAGENTS, nullptr, SQLF_RC_INVALID_VALUE},
        {"a negative token", -1, nullptr, SQLF_RC_INVALID_VALUE},
        {"the write-only password", ki::SQLF_DBTN_KWF_PASSWORD, "SAMPLE", SQLF_RC_READ_ONLY},
    };
    for (const Case& c : cases) {
        int32_t first = 0x5A5A5A5A;
        // Large enough for the 66-byte password, so a read that wrongly succeeded would show up as
        // a changed byte and not as an overrun.
        char refused[80];
        std::memset(refused, 0x5A, sizeof refused);
        const char* firstAlias = c.alias;
        // The first item must be valid in the same configuration as the refused one, or the call
        // could fail because of it. With an alias that takes a database token, without one a
        // manager token.
        const int32_t firstToken = c.alias ? int32_t(ki::SQLF_DBTN_LOGFILSIZ) : int32_t(ki::SQLF_KTN_MAXAGENTS);
        EXPECT_EQ(get({item(firstToken, first), item(c.token, refused)}, firstAlias), c.code) << c.what;
        // The valid item comes first and must still be untouched, so the items have to be checked
        // before any value is written.
        EXPECT_EQ(first, 0x5A5A5A5A) << c.what << ": the item before it was written";
        EXPECT_EQ(refused[0], 0x5A) << c.what;
    }
}

TEST_F(KvtCfgGet, ThePasswordIsWrittenButNeverReadBack) {
    char password[66] = "pw-for-kwf";
    sqlfupd one{ki::SQLF_DBTN_KWF_PASSWORD, password};
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlfudb("SAMPLE", 1, &one, ca); }), 0);
    char back[66] = {};
    one.ptrvalue = back;
    // The single read reports the password token as an invalid value, while the combined read
    // below gives the read-only code. In both cases the buffer stays zero.
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlfxdb("SAMPLE", 1, &one, ca); }), SQLF_RC_INVALID_VALUE);
    EXPECT_EQ(get({item(ki::SQLF_DBTN_KWF_PASSWORD, back)}, "SAMPLE"), SQLF_RC_READ_ONLY);
    EXPECT_EQ(back[0], 0);
}

TEST_F(KvtCfgGet, AnotherVersionOrNoRequestDoesNothing) {
    int32_t value = 7;
    kvtCfgItem one = item(ki::SQLF_KTN_MAXAGENTS, value);
    kvtCfgRequest request{1, &one, 10, nullptr};
    sqlca ca{};
    // Another version is reported through the return value. A missing request returns 0 and puts a
    // negative code in the sqlca, so a caller has to look at both.
    EXPECT_EQ(kvtCfgGet(SQLE_API_VERSION - 1, &request, &ca), -1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(kvtCfgGet(SQLE_API_VERSION, nullptr, &ca), 0);
    EXPECT_LT(ca.sqlcode, 0);
    request.numItems = -1;
    EXPECT_LT(sqlcodeOf([&](sqlca* c) { return kvtCfgGet(SQLE_API_VERSION, &request, c); }), 0);
    request.numItems = 0;
    EXPECT_EQ(sqlcodeOf([&](sqlca* c) { return kvtCfgGet(SQLE_API_VERSION, &request, c); }), 0) << "no item, nothing to do";
}

// A writer process flips two parameters together, always to equal values;
// every read of both in one call sees them equal.
TEST_F(KvtCfgGet, AReaderNeverSeesHalfAnUpdateOfAnotherProcess) {
    // Both parameters are made equal before the fork, so a read that comes ahead of the writer's
    // first update can't count as a mismatch.
    int32_t start = 1;
    sqlfupd equal[] = {{ki::SQLF_KTN_MAXAGENTS, reinterpret_cast<char*>(&start)},
                       {ki::SQLF_KTN_NUM_INITAGENTS, reinterpret_cast<char*>(&start)}};
    ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlfusys(2, equal, ca); }), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // Counts from 1 to 30000 and starts again: 30000 % 30000 + 1 is 1. The loop has no exit,
        // so the child never runs on into the parent's checks or the fixture's clean-up. The
        // parent ends it with SIGKILL.
        for (int32_t n = 1;; n = n % 30000 + 1) {
            int32_t agents = n, initAgents = n;
            sqlfupd both[] = {{ki::SQLF_KTN_MAXAGENTS, reinterpret_cast<char*>(&agents)},
                              {ki::SQLF_KTN_NUM_INITAGENTS, reinterpret_cast<char*>(&initAgents)}};
            sqlca ca{};
            sqlfusys(2, both, &ca);
        }
    }
    int mismatches = 0, reads = 0;
    for (int i = 0; i < 400; ++i) {
        // Different start values, so a call that returned 0 without writing them would count as a
        // mismatch.
        int32_t agents = -1, initAgents = -2;
        // A read that returns a code is skipped and not counted. The check on reads after the loop
        // makes sure that at least one succeeded.
        if (get({item(ki::SQLF_KTN_MAXAGENTS, agents), item(ki::SQLF_KTN_NUM_INITAGENTS, initAgents)}) != 0) continue;
        ++reads;
        if (agents != initAgents) ++mismatches;
    }
    kill(writer, SIGKILL);
    int status = 0;
    // Waits until the writer is gone, so it can't still be updating the configuration when the
    // fixture is taken down.
    waitpid(writer, &status, 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(mismatches, 0);
}

// Stands outside the fixture, which would set up an instance.
TEST(KvtCfgGetNoInstance, WithoutAnInstanceTheManagersReadIsRefused) {
    const char* saved = getenv("KVTINSTANCE");
    // Copied before the variable is removed, because the pointer from getenv may not stay valid
    // after a change to the environment.
    const std::string keep = saved ? saved : "";
    unsetenv("KVTINSTANCE");
    sqlo_force_refresh_env();
    int32_t value = 7;
    kvtCfgItem one{ki::SQLF_KTN_MAXAGENTS, reinterpret_cast<char*>(&value), 0};
    kvtCfgRequest request{1, &one, 10, nullptr};
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return kvtCfgGet(SQLE_API_VERSION, &request, ca); }), SQLE_RC_NO_INSTANCE);
    EXPECT_EQ(value, 7);
    if (saved) setenv("KVTINSTANCE", keep.c_str(), 1);
    // Refreshed again after the variable is put back, so later tests don't run with the state that
    // had no instance.
    sqlo_force_refresh_env();
}

}  // namespace
