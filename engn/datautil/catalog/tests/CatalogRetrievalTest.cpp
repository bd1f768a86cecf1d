// The catalog information read from a real page-store database: a table
// with indexes, a LOB column in its own table space, an identity and a
// generated column read whole and sent through the flat form; the
// table-space lists; a table that does not exist; the USE table space; the
// load authority and restart state; the special registers; a catalog row
// that DDL holds, retried on the engine's manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "boundedwait.h"
#include "catalogdb.h"
#include "kvtclock.h"
#include "sqlotime.h"
#include "kvtfault.h"
#include "sqlp.h"
#include "sqlrstats.h"
#include "sqluCGenColSection.h"
#include "sqluCodePageSection.h"
#include "sqluLoadParms.h"
#include "sqlulCtrlFileMgr.h"
#include "tableinfofill.h"

namespace {

using cattest::Pool;

// Runs the catalog retrieval against a database that each test fills with its own DDL, then checks
// what lands in the table information of a load request. The usual path is a descriptor made in a
// memory pool, getBasicInfo to resolve the table and set its ids, sqluGetCatalogInfo for the rest,
// and a drop back to the pool; the second call builds on the first, so the order matters. The
// tests of a busy catalog row add a second agent that holds the row and a reader on another
// thread. Those two are kept in step by the manual clock and a shared count of the rests begun.
class CatalogRetrieval : public cattest::CatalogDatabase {
protected:
    // Gives data, indexes and long data a table space each, so that the table's list of spaces
    // must come out with three different ids. Each name in the loop serves as both the table space
    // and its container. The spaces must exist before the CREATE TABLE that names them.
    void makeFullTable() {
        for (const char* ts : {"DATA1", "IDX1", "LONG1"})
            ddl(std::string("CREATE TABLESPACE ") + ts + " MANAGED BY SYSTEM USING ('" + ts + "')");
        ddl("CREATE TABLE FULL1 (ID INTEGER NOT NULL GENERATED ALWAYS AS IDENTITY, Q INTEGER, "
            "TWICE INTEGER GENERATED ALWAYS AS (Q * 2), D DECIMAL(9,2), DOC CLOB(1M)) "
            "IN DATA1 INDEX IN IDX1 LONG IN LONG1");
        // The table's one index: without it numIndexes would not be 1 and IDX1 would hold nothing
        // of FULL1 to list.
        ddl("CREATE INDEX FULLQ ON FULL1 (Q)");
    }
};

// Reads FULL1 whole, checks the fields one by one, then sends the tree through the flat form and
// compares the copy with the source. The first half shows that the values are right, the second
// that they survive the trip, so a new field of the table information needs a check in both.
TEST_F(CatalogRetrieval, ATableWithIndexesALobIdentityAndGeneratedColumnIsReadAndTravelsWhole) {
    makeFullTable();
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = descriptor(p, "FULL1");
        sqluTableInfo* t = d->tableInfo;
        sqlca ca{};
        ASSERT_EQ(t->getBasicInfo(agent, d->table, d->schema, 0, nullptr, &ca), 0) << ca.sqlcode;
        ASSERT_EQ(sqluGetCatalogInfo(t, agent, d->table, 0, 0, nullptr, d, &ca), 0) << ca.sqlcode;
        EXPECT_EQ(std::string(t->realTableName, size_t(t->realTableNameLen)), "FULL1");
        EXPECT_EQ(t->numColumns, 5);
        EXPECT_EQ(std::string(t->columnNames[2]->data, t->columnNames[2]->length), "TWICE");
        EXPECT_EQ(t->columnFlags[0] & SQLR_COLUMN_IDENTITY, SQLR_COLUMN_IDENTITY);
        EXPECT_EQ(t->columnFixedLengths[1], 4);
        // The division is of integers: (9 + 2) / 2 = 5 bytes, which holds nine packed digits and
        // the sign. The INTEGER above takes 4, and the CLOB below has no fixed length, so it gives
        // 0.
        EXPECT_EQ(t->columnFixedLengths[3], 5);  // DECIMAL(9,2): (9 + 2) / 2
        EXPECT_EQ(t->columnFixedLengths[4], 0);
        EXPECT_EQ(t->numIndexes, 1);
        EXPECT_GT(t->identityRef, 0);
        EXPECT_EQ(t->numGenColumns, 1);
        ASSERT_NE(t->genColDefs, nullptr);
        EXPECT_EQ(t->genColDefs->defs.columnCount, 1);
        EXPECT_NE(t->constraintStatus & SQLR_CONSTRAINT_GENERATED, 0);
        EXPECT_EQ(t->sysTablesLockName.kind, SQLP_KIND_ROW);
        // Data, index and long table spaces, distinct, and the end mark.
        ASSERT_EQ(t->numTableSpaces, 3);
        // The end mark sits in the slot after the last id: with three spaces in slots 0 to 2 it is
        // in slot 3, so a reader can stop at the mark without knowing the count.
        EXPECT_EQ(t->tableSpaceIds[3], SQLU_TABLE_SPACE_END);
        EXPECT_NE(t->tableSpaceIds[0], t->tableSpaceIds[1]);
        EXPECT_NE(t->tableSpaceIds[1], t->tableSpaceIds[2]);
        EXPECT_EQ(std::string(t->tableSpaceParms.longName, t->tableSpaceParms.longLength), "LONG1");
        // The authority of the database's owner; no earlier load, so no
        // control file: the restart state is 'I'.
        char state = 0;
        sqlca restart{};
        // The call fails with -3508 and still sets the state. The state starts as 0, so the 'I'
        // checked next can only come from the call.
        EXPECT_EQ(sqluGetLoadRestartState(agent, t->poolId, t->objectId, &state, &restart), -3508);
        EXPECT_EQ(state, 'I');
        ASSERT_EQ(t->checkLoadAuthority(agent, t->poolId, t->objectId, ' ', 1, nullptr, &ca), 0) << ca.sqlcode;
        EXPECT_EQ(t->loadAuthResult, 0);
        EXPECT_EQ(t->accessKind, 'R');
        EXPECT_GT(t->authidInfo.authidLength, 0);  // the agent's user, upper-cased

        // The whole tree through the flat form.
        int rc = -1;
        // The result is a second tree with its own blocks, not a view of the first. That is why
        // the comparisons below go through the pointers to the contents, and why both trees are
        // dropped at the end.
        LdReqDesc* r = cattest::roundTrip(p, d, &rc);
        ASSERT_EQ(rc, 0);
        const sqluTableInfo* u = r->tableInfo;
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->numColumns, t->numColumns);
        // The descriptor varies in length, so the comparison takes its size from the source's
        // tableDescLen and not from a sizeof.
        EXPECT_EQ(memcmp(u->tableDesc, t->tableDesc, size_t(t->tableDescLen)), 0);
        for (int32_t i = 0; i < t->numColumns; ++i) {
            EXPECT_EQ(memcmp(u->columnNames[i], t->columnNames[i], SQLU_NAME_RECORD), 0) << i;
            EXPECT_EQ(u->columnFlags[i], t->columnFlags[i]) << i;
            EXPECT_EQ(u->columnTypes[i], t->columnTypes[i]) << i;
            EXPECT_EQ(u->columnLengths[i], t->columnLengths[i]) << i;
        }
        // One SQLD_IDEF is enough here because FULL1 has a single index; a second index would need
        // the size multiplied by numIndexes.
        EXPECT_EQ(memcmp(u->indexDefs, t->indexDefs, sizeof(SQLD_IDEF)), 0);
        EXPECT_EQ(memcmp(u->tableSpaceIds, t->tableSpaceIds, sizeof t->tableSpaceIds), 0);
        EXPECT_EQ(memcmp(&u->tableSpaceParms, &t->tableSpaceParms, sizeof t->tableSpaceParms), 0);
        EXPECT_EQ(memcmp(&u->sysTablesLockName, &t->sysTablesLockName, sizeof t->sysTablesLockName), 0);
        EXPECT_EQ(memcmp(u->identitySeq, t->identitySeq, sizeof t->identitySeq), 0);
        ASSERT_NE(u->genColDefs, nullptr);
        // Compares the whole array of references, refCount entries long; the column entry is
        // compared by its index alone.
        EXPECT_EQ(memcmp(u->genColDefs->defs.refs, t->genColDefs->defs.refs,
                         sizeof(sqluGenColInfoRef) * size_t(t->genColDefs->defs.refCount)),
                  0);
        EXPECT_EQ(u->genColDefs->defs.columns[0].columnIndex, t->genColDefs->defs.columns[0].columnIndex);
        EXPECT_EQ(u->partKeyColumns, nullptr);  // one partition: no key
        p.drop(r);
        p.drop(d);
    });
}

// Each table space is listed once, however many parts of the table it holds. PLAINLOB keeps data
// and long data in DATA2, which gives one id with the end mark in slot 1. IDXLOB adds IDX2 for its
// index, which gives two ids with the mark in slot 2.
TEST_F(CatalogRetrieval, LongDataInTheDataTableSpaceNeverRepeatsAnId) {
    for (const char* ts : {"DATA2", "IDX2"})
        ddl(std::string("CREATE TABLESPACE ") + ts + " MANAGED BY SYSTEM USING ('" + ts + "')");
    ddl("CREATE TABLE PLAINLOB (A INTEGER, B CLOB(100K)) IN DATA2");
    ddl("CREATE TABLE IDXLOB (A INTEGER, B CLOB(100K)) IN DATA2 INDEX IN IDX2");
    ddl("CREATE INDEX IDXLOBA ON IDXLOB (A)");
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        const struct {
            const char* table;
            int spaces;
        } cases[] = {{"PLAINLOB", 1}, {"IDXLOB", 2}};
        for (const auto& c : cases) {
            LdReqDesc* d = descriptor(p, c.table);
            sqlca ca{};
            ASSERT_EQ(d->tableInfo->getBasicInfo(agent, d->table, d->schema, 0, nullptr, &ca), 0) << c.table;
            const sqluTableInfo* t = d->tableInfo;
            EXPECT_EQ(t->numTableSpaces, c.spaces) << c.table;
            EXPECT_EQ(t->tableSpaceIds[c.spaces], SQLU_TABLE_SPACE_END) << c.table;
            // Comparing with slot 0 alone covers every pair, since neither case has more than two
            // ids. For PLAINLOB the loop does not run at all.
            for (int i = 1; i < t->numTableSpaces; ++i) EXPECT_NE(t->tableSpaceIds[i], t->tableSpaceIds[0]);
            p.drop(d);
        }
    });
}

// The return code and the sqlca must carry the same -204, and the real table name must stay null:
// a failed resolution leaves no half-filled name behind.
TEST_F(CatalogRetrieval, ATableThatDoesNotExistGivesMinus204FromTheResolution) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = descriptor(p, "NOSUCH");
        sqlca ca{};
        EXPECT_EQ(d->tableInfo->getBasicInfo(agent, d->table, d->schema, 0, nullptr, &ca), -204);
        EXPECT_EQ(ca.sqlcode, -204);
        EXPECT_EQ(d->tableInfo->realTableName, nullptr);
        p.drop(d);
    });
}

// With the engine-given argument set to 1 the ids are copied from the context, 7 and 99, although
// the catalog has a table of that name. No table descriptor is read on this path, so tableDesc
// stays null and callers must not rely on it.
TEST_F(CatalogRetrieval, AnEngineGivenTableTakesItsIdsFromTheLoadContext) {
    ddl("CREATE TABLE GIVEN (A INTEGER)");
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = descriptor(p, "GIVEN");
        sqluLoadContext context{1, 7, 99, 0};
        sqlca ca{};
        ASSERT_EQ(d->tableInfo->getBasicInfo(agent, d->table, d->schema, 1, &context, &ca), 0);
        EXPECT_EQ(d->tableInfo->poolId, 7);
        EXPECT_EQ(d->tableInfo->objectId, 99);
        EXPECT_EQ(d->tableInfo->tableDesc, nullptr);
        p.drop(d);
    });
}

// Both refusals give -3341 and differ only in the message token: "1" for a space that does not
// exist, "2" for SYSCATSPACE, whose id is zero. USERSPACE1 is accepted, but NOIDX has no index to
// build there, so the request's name is freed and cleared while the call still succeeds.
TEST_F(CatalogRetrieval, TheUseTableSpaceIsRefusedWhenMissingOrZeroAndDroppedWithoutIndexes) {
    ddl("CREATE TABLE NOIDX (A INTEGER)");
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        const struct {
            const char* name;
            int32_t rc;
            const char* token;
        } cases[] = {{"NOSUCHSPACE", -3341, "1"}, {"SYSCATSPACE", -3341, "2"}, {"USERSPACE1", 0, nullptr}};
        for (const auto& c : cases) {
            LdReqDesc* d = descriptor(p, "NOIDX");
            ASSERT_EQ(d->createLoadParms(), 0);
            ASSERT_EQ(sqluCreateChild(p.pool, &d->loadParms->options), 0);
            // The name must be a block of its own from the pool and not the literal, because the
            // retrieval frees it when it drops the option. After a refusal it is still there, and
            // the test frees it.
            d->loadParms->options->h.useTablespace = cattest::CatalogDatabase::copy(p, c.name);
            // The length counts the terminating null, so "USERSPACE1" gives 11.
            d->loadParms->options->h.useTablespaceLength = uint32_t(strlen(c.name) + 1);
            sqlca ca{};
            ASSERT_EQ(d->tableInfo->getBasicInfo(agent, d->table, d->schema, 0, nullptr, &ca), 0);
            EXPECT_EQ(sqluGetCatalogInfo(d->tableInfo, agent, d->table, 0, 0, c.name, d, &ca), c.rc) << c.name;
            if (c.token) {
                EXPECT_EQ(ca.sqlcode, c.rc);
                EXPECT_EQ(cattest::tokens(ca), std::vector<std::string>{c.token}) << c.name;
                (void)sqlofmblkEx(d->loadParms->options->h.useTablespace);
            } else {
                EXPECT_EQ(d->tableInfo->useTableSpaceId, 2);  // the id stays recorded
                EXPECT_EQ(d->loadParms->options->h.useTablespace, nullptr);
                EXPECT_EQ(d->loadParms->options->h.useTablespaceLength, 0u);
            }
            // After a refusal the pointer still holds the address of the block just freed, so it
            // is cleared before the options are dropped. The options are then taken off the load
            // parameters and dropped on their own, which keeps the drop of the descriptor from
            // reaching them.
            d->loadParms->options->h.useTablespace = nullptr;
            sqluLoadOptionsSection* options = d->loadParms->options;
            d->loadParms->options = nullptr;
            p.drop(options);
            p.drop(d);
        }
    });
}

// The user name is the same in both source code pages, so converting from 1208 or 819 to 1208 must
// give the same text. The register itself is padded with blanks, "KVTOWNER" and two more in its
// first ten bytes, while the text form ends right after the name.
TEST_F(CatalogRetrieval, TheSpecialRegistersHoldTheUserInTheTargetCodePage) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        auto* t = p.make<sqluTableInfo>();
        auto* cp = p.make<sqluCodePageSection>();
        for (uint32_t from : {1208u, 819u}) {
            cp->setMember(SQLU_CP_REQUEST, int32_t(from));
            cp->setMember(SQLU_CP_TARGET, 1208);
            sqlca ca{};
            ASSERT_EQ(t->setSpecialRegisters(agent, cp, &ca), 0) << from;
            EXPECT_EQ(std::string(t->specialRegister1, 10), "KVTOWNER  ");
            EXPECT_STREQ(t->specialRegister1Text, "KVTOWNER");
            EXPECT_STREQ(t->specialRegister2Text, "KVTOWNER");
            EXPECT_NE(t->loadTimestamp[0], 0);  // the year's first two digits
        }
        // A pair of code pages without a conversion.
        cp->setMember(SQLU_CP_REQUEST, 999999);
        sqlca ca{};
        EXPECT_EQ(t->setSpecialRegisters(agent, cp, &ca), -2756);
        EXPECT_EQ(ca.sqlcode, -2756);
        p.drop(cp);
        p.drop(t);
    });
}

TEST_F(CatalogRetrieval, ARecoverableDatabaseListsTheTablesOfEachTableSpace) {
    makeFullTable();
    ddl("CREATE TABLE NEIGHBOUR (A INTEGER) IN DATA1");
    reconfigure(-1, true);
    harness_->run([&](sqle_agent_privatecb* agent) {
        // The lists are tested for a recoverable database, so the setting made by reconfigure is
        // confirmed before any count is looked at.
        ASSERT_EQ(sqlpIsRfwRecoverable(agent), 1);
        Pool p;
        // The contents word in the load options decides whether the lists are made: 0 fills them
        // and 1 leaves every count at zero. Each pass starts from a fresh descriptor, so no count
        // carries over.
        for (uint16_t contentsWord : {0, 1}) {
            LdReqDesc* d = descriptor(p, "FULL1");
            ASSERT_EQ(d->createLoadParms(), 0);
            ASSERT_EQ(sqluCreateChild(p.pool, &d->loadParms->options), 0);
            d->loadParms->options->h.contents = contentsWord;
            sqluTableInfo* t = d->tableInfo;
            sqlca ca{};
            ASSERT_EQ(t->getBasicInfo(agent, d->table, d->schema, 0, nullptr, &ca), 0);
            ASSERT_EQ(sqluGetCatalogInfo(t, agent, d->table, 0, 0, nullptr, d, &ca), 0) << ca.sqlcode;
            if (contentsWord == 1) {
                for (const auto& c : t->tableSpaceContents) EXPECT_EQ(c.count, 0);
            } else {
                EXPECT_EQ(t->tableSpaceContents[0].count, 2);  // FULL1 and NEIGHBOUR in DATA1
                EXPECT_EQ(t->tableSpaceContents[1].count, 1);  // FULL1's index
                EXPECT_EQ(t->tableSpaceContents[2].count, 1);  // FULL1's long data
                ASSERT_NE(t->tableSpaceContents[1].ids, nullptr);
                // An entry in the index table space carries the object id of the table that owns
                // the index, so the same id can be followed through all of the table's spaces.
                EXPECT_EQ(t->tableSpaceContents[1].ids[0].tableId, t->objectId);
            }
            sqluLoadOptionsSection* options = d->loadParms->options;
            d->loadParms->options = nullptr;
            p.drop(options);
            p.drop(d);
        }
    });
}

// Writes the control file that an earlier load would leave, first with the replace bit set and
// then with it clear, and expects 'R' and then 'I'. Here 'I' comes with return code 0, whereas a
// table without a control file gives 'I' with -3508: the state alone does not tell the two apart.
TEST_F(CatalogRetrieval, TheRestartStateFollowsTheControlFilesReplaceBit) {
    ddl("CREATE TABLE RESTARTED (A INTEGER)");
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = descriptor(p, "RESTARTED");
        sqluTableInfo* t = d->tableInfo;
        sqlca ca{};
        ASSERT_EQ(t->getBasicInfo(agent, d->table, d->schema, 0, nullptr, &ca), 0);
        // The control file of an earlier load of the table, as its load left it.
        char prefix[SQLU_NAME_SIZE] = {};
        sqluBuildLoadFileName(prefix, uint16_t(t->poolId), uint16_t(t->objectId), agent);
        // The prefix is a path whose last part begins the file names, so it is the parent
        // directory that must exist before the manager creates a file.
        std::filesystem::create_directories(std::filesystem::path(prefix).parent_path());
        for (int replace : {1, 0}) {
            sqlulCtrlFileMgr mgr;
            const std::string min = std::string(prefix) + ".min";
            ASSERT_EQ(mgr.init(p.pool, nullptr, prefix, 0, min.c_str()), 0);
            // The first pass makes the file anew. By the second pass the table already has one, so
            // create is called with 2 in place of SQLUL_CTL_CREATE_NEW.
            if (replace) {
                ASSERT_EQ(mgr.create(SQLUL_CTL_CREATE_NEW, uint32_t(t->poolId), uint32_t(t->objectId), 'R', 4096, 0,
                                     nullptr, nullptr, "in.del"),
                          0);
            } else {
                ASSERT_EQ(mgr.create(2, uint32_t(t->poolId), uint32_t(t->objectId), 'R', 0, 0, nullptr, nullptr, nullptr),
                          0);
            }
            ASSERT_EQ(mgr.setFlag(SQLUL_CTL_BIT_REPLACE, 1, replace), 0);
            // The manager is closed and ended before the state is read, so the reader sees a
            // finished control file and not one still open for writing.
            ASSERT_EQ(mgr.close(), 0);
            ASSERT_EQ(mgr.term(), 0);
            char state = 0;
            sqlca rs{};
            EXPECT_EQ(sqluGetLoadRestartState(agent, t->poolId, t->objectId, &state, &rs), 0) << rs.sqlcode;
            EXPECT_EQ(state, replace ? 'R' : 'I');
            // The authority check of a restart reads it.
            EXPECT_EQ(t->checkLoadAuthority(agent, t->poolId, t->objectId, ' ', 0, nullptr, &ca), 0) << ca.sqlcode;
        }
        p.drop(d);
    });
}

// Fails allocation 1, then 2, and so on, until the retrieval gets through. If it made 30
// allocations, passes 1 to 30 would each have to give -3011 and pass 31 would succeed and end the
// loop. After each pass the pool must be back at its starting use, which shows that no error path
// keeps a block.
TEST_F(CatalogRetrieval, EveryFailedAllocationOfTheRetrievalGivesMinus3011AndLeavesNothing) {
    makeFullTable();
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        const uint64_t before = p.used();
        int failures = 0;
        for (unsigned n = 1;; ++n) {
            LdReqDesc* d = descriptor(p, "FULL1");
            sqlca ca{};
            // Armed after the descriptor is made, so that only allocations of the retrieval count.
            // One count runs through both calls below, and it is reset before the drop so that the
            // clean-up is not hit.
            kvtFaultFailAllocation(n, p.pool, 0);
            int rc = d->tableInfo->getBasicInfo(agent, d->table, d->schema, 0, nullptr, &ca);
            if (rc == 0) rc = sqluGetCatalogInfo(d->tableInfo, agent, d->table, 0, 0, nullptr, d, &ca);
            kvtFaultReset();
            EXPECT_TRUE(rc == 0 || rc == -3011) << n << ": " << rc;
            if (rc) {
                EXPECT_EQ(ca.sqlcode, -3011) << n;
            }
            p.drop(d);
            EXPECT_EQ(p.used(), before) << n;
            if (rc == 0) break;
            ++failures;
            // Stops the loop if the retrieval never succeeds.
            ASSERT_LT(n, 200u);
        }
        // Shows that the fault really reached the retrieval: a success on the first pass would
        // otherwise end the test with nothing tried.
        EXPECT_GT(failures, 10);
    });
}

// Collects statistics as a load does: set up, one call per value, summarize, then write to the
// catalog. COUNTED itself is never given a row, so the cardinality of 3 read back can only come
// from the three collected values.
TEST_F(CatalogRetrieval, TheLoadsStatisticsReachTheCatalog) {
    ddl("CREATE TABLE COUNTED (A INTEGER)");
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = descriptor(p, "COUNTED");
        sqlca ca{};
        ASSERT_EQ(d->tableInfo->getBasicInfo(agent, d->table, d->schema, 0, nullptr, &ca), 0);
        const SQLD_COLUMN column{SQLV_TYPE_INTEGER, 4, 0, 0};
        SQLR_TSTAT* stats = nullptr;
        ASSERT_EQ(sqlr_init_tstat(1, SQLR_TSTAT_TABLE, 0, 0, nullptr, &column, &stats, 0, 0), 0);
        for (int32_t v : {5, 6, 7}) {
            sqlz_value value{SQLV_TYPE_INTEGER, 4, 0, 0, &v};
            ASSERT_EQ(sqldtcst(stats, &value), 0);
        }
        ASSERT_EQ(sqld_summarize_tstat(stats), 0);
        EXPECT_EQ(sqluUpdateCatalogStats(d->tableInfo, agent, stats, nullptr, 0, &ca), 0) << ca.sqlcode;
        // The statistics are freed before the catalog is read, so the figures below come from the
        // stored row. They start at -1, which a successful read must replace.
        sqlrFreeTstat(stats);
        int64_t card = -1, npages = -1, fpages = -1;
        ASSERT_EQ(sqlrGetTableStats(agent, "KVTOWNER", "COUNTED", &card, &npages, &fpages), 0);
        EXPECT_EQ(card, 3);
        p.drop(d);
    });
}

// A catalog row that DDL holds: each look waits LOCKTIMEOUT 0 and answers
// busy; every busy answer rests 3 s of engine time before the next. Other
// threads of the engine may sleep on the clock too: the reader sleeps when
// the sleepers are one more than before it started.
class CatalogRetrievalBusy : public CatalogRetrieval {
protected:
    static constexpr int64_t kStart = 1'700'000'000'000'000;  // engine time, microseconds
    void SetUp() override {
        CatalogRetrieval::SetUp();
        // With a lock timeout of 0 a look at the held row answers at once, so engine time passes
        // only in the rests between attempts and the tests can count it exactly.
        setLockTimeout(0);
        ddl("CREATE TABLE BUSY (A INTEGER)");
    }
    void TearDown() override {
        // The manual clock is given up before the base fixture takes the database down, so that
        // nothing there waits for a clock that no one moves any more.
        kvtClockReset();
        CatalogRetrieval::TearDown();
    }
    // Holds the table's catalog row X on a second agent of the database.
    void holdRow() {
        ASSERT_EQ(sqldInitAgent(holder(), harness_->database().dm), 0);
        sqlr_name table{}, schema{};
        cattest::setName(&table, "BUSY");
        cattest::setName(&schema, "KVTOWNER");
        SQLP_LOCKNAME lock{};
        // Asks the engine for the lock name of the table's catalog row instead of building one, so
        // that the holder and the reader meet on the same row. Its fields are copied into the
        // request below.
        ASSERT_EQ(sqlrLoadGetSysTablesLockName(holder(), &table, &schema, &lock), 0);
        SQLP_LOCK_REQUEST held{};
        held.poolId = lock.poolId;
        held.objectId = lock.objectId;
        held.rowId = lock.rowId;
        held.kind = lock.kind;
        held.mode = SQLP_MODE_X;
        // The lock lasts until the holder's unit of work ends, which is what releaseRow brings
        // about.
        held.duration = SQLP_DURATION_UNIT;
        held.mark = SQLP_REQUEST_MARK;
        ASSERT_EQ(sqlplrq(holder(), &held), 0);
    }
    void releaseRow() {
        // The end of the unit of work gives the row free, and only then is the agent ended.
        ASSERT_EQ(kvtLockEndUnitOfWork(holder()), 0);
        sqldTermAgent(holder());
    }
    static sqle_agent_privatecb* holder() {
        // Static, so that holdRow and releaseRow get the same address and thus the same agent: the
        // lock taken through one is released through the other.
        static char block[8];
        return reinterpret_cast<sqle_agent_privatecb*>(block);
    }
    struct Outcome {
        // Starts as a failure, so an outcome that was never filled in cannot pass for a success.
        int rc = -1;
        int32_t sqlcode = 0;
        int64_t endedAt = 0;  // engine time after the read
    };
    // Reads the descriptor on the node's agent.
    std::future<Outcome> readLater() {
        // The clock and the count are set before the thread starts. Taken later, the count could
        // already include the reader's first rest, and resting() would then wait for one that does
        // not come.
        kvtClockUseManual(kStart);
        rests_ = kvtClockRestsBegun();
        return std::async(std::launch::async, [this] {
            Outcome out;
            harness_->run([&](sqle_agent_privatecb* agent) {
                Pool p;
                LdReqDesc* d = descriptor(p, "BUSY");
                sqlca ca{};
                // The 4 and 8 are the lengths of "BUSY" and "KVTOWNER". The descriptor is read
                // only once the name is resolved, so rc holds the first failure.
                out.rc = d->tableInfo->resolveTable(agent, d->table, 4, d->schema, 8, &ca);
                if (out.rc == 0) out.rc = d->tableInfo->getTableDescriptor(agent, &ca);
                out.sqlcode = ca.sqlcode;
                SQLO_TIME now{};
                (void)sqlogmt2(&now);
                // Turns the engine time into microseconds, the unit of kStart, so that the
                // difference of the two is the engine time the read took.
                out.endedAt = int64_t(now.seconds) * 1'000'000 + now.microseconds;
                p.drop(d);
            });
            return out;
        });
    }
    // Waits until the reader's next rest has begun (the clock stands still
    // meanwhile) or the reader has ended: true when it rests.
    bool resting(std::future<Outcome>& reader) {
        bool rests = false;
        const bool settled = zqtest::waitUntil(
            [&] {
                // Checked before the reader's end, so a rest that has begun is reported first. The
                // assignment inside the return tells the code below which of the two conditions
                // ended the wait.
                if (kvtClockRestsBegun() > rests_) return rests = true;
                return reader.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
            },
            "the reader's rest or end");
        // Uses up one rest per call. With a count of 5 at the start, the first rest makes it 6 and
        // rests_ follows to 6, so the next call waits for a seventh.
        if (rests) ++rests_;
        return settled && rests;
    }
    int64_t rests_ = 0;
};

// Moves the clock through each rest in two steps, 2,999,000 and then 1,000 microseconds, to show
// that a rest lasts exactly 3 s. Ten such rests make the 30,000,000 microseconds expected at the
// end.
TEST_F(CatalogRetrievalBusy, IsTriedTenTimesThreeSecondsApartAndFailsWithTheLastAnswer) {
    holdRow();
    auto reader = readLater();
    int rests = 0;
    // The limit of 12 lies above the expected 10, so a reader that tried too often would show up
    // as a wrong count and not as an endless loop.
    while (resting(reader) && rests < 12) {
        // Less than 3 s does not end a rest.
        ASSERT_EQ(kvtClockAdvance(2'999'000), 0);
        // Real time, not engine time: it gives the reader's thread a chance to run, so that a rest
        // ended too early would be seen by the two checks that follow.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(kvtClockRestsBegun(), rests_) << rests;
        EXPECT_NE(reader.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
        ASSERT_EQ(kvtClockAdvance(1'000), 0);
        ++rests;
    }
    const Outcome out = reader.get();
    EXPECT_EQ(rests, 10);  // the last attempt rests too
    EXPECT_EQ(out.rc, -911);
    EXPECT_EQ(out.sqlcode, -911);
    EXPECT_EQ(out.endedAt - kStart, 30'000'000);
    releaseRow();
}

// Four attempts find the row held, at 0, 3, 6 and 9 s, and the fifth at 12 s reads it. Releasing
// the row does not cut the fourth rest short, and the busy answers before it must leave no code in
// the sqlca.
TEST_F(CatalogRetrievalBusy, SucceedsWhenTheDdlCommitsBetweenTwoAttempts) {
    holdRow();
    auto reader = readLater();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(resting(reader)) << i;
        ASSERT_EQ(kvtClockAdvance(3'000'000), 0);
    }
    // Waits for the fourth rest before the row is released. Without this the fourth attempt might
    // find the row already free and the read would end at 9 s instead of 12.
    ASSERT_TRUE(resting(reader));
    releaseRow();
    ASSERT_EQ(kvtClockAdvance(3'000'000), 0);
    const Outcome out = reader.get();
    EXPECT_EQ(out.rc, 0);
    EXPECT_EQ(out.sqlcode, 0);
    EXPECT_EQ(out.endedAt - kStart, 12'000'000);
}

}  // namespace
