// The load catalog step on a real page-store database: a load of a table
// with an identity and a generated column end to end (its objects, its
// loaded columns, its special registers, check-pending for a down-level
// client and only after the checks before it passed, undone by a rollback
// of the unit); a table the engine
// named; a cursor load with action 'T'; a partitioned instance whose node
// holds no part of the table; and the catalog sub-agent's answers through
// a stand-in: an unrecoverable failure, and a node failure recovered by a
// rollback and a second attempt without the failed node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogdb.h"
#include "sqluCatalog.h"
#include "sqluCodePageSection.h"
#include "sqluCrossSection.h"
#include "sqluDataControlInfo.h"
#include "sqluLoadParms.h"
#include "sqluModifierSection.h"
#include "sqluMppLoad.h"
#include "sqlzkrcb.h"
#include "tableinfofill.h"

namespace {

using cattest::Pool;

class CatalogStep : public cattest::CatalogDatabase {
protected:
    void SetUp() override {
        CatalogDatabase::SetUp();
        ddl("CREATE TABLE STEP (ID INTEGER NOT NULL GENERATED ALWAYS AS IDENTITY, Q INTEGER, "
            "TWICE INTEGER GENERATED ALWAYS AS (Q * 2))");
    }
    // A load request of `table` with its load parameters (options and
    // partitioned-load input) and an empty catalog information.
    LdReqDesc* request(Pool& p, const char* table = "STEP") {
        LdReqDesc* d = descriptor(p, table);
        EXPECT_EQ(d->createLoadParms(), 0);
        EXPECT_EQ(sqluCreateChild(p.pool, &d->loadParms->options), 0);
        EXPECT_EQ(sqluCreateChild(p.pool, &d->loadParms->mppInput), 0);
        d->loadParms->options->h.restartPhase = 'A';
        d->loadParms->fileType = '1';
        d->requestWordA = SQLU_OPERATION_LOAD;
        d->action = 'I';
        return d;
    }
    static void release(Pool& p, LdReqDesc* d) {
        for (sqluCSection** s : {reinterpret_cast<sqluCSection**>(&d->loadParms->options),
                                 reinterpret_cast<sqluCSection**>(&d->loadParms->mppInput)}) {
            (void)(*s)->term();
            (void)sqlofmblkEx(*s);
            *s = nullptr;
        }
        d->loadParms->insertColumnList = nullptr;
        p.drop(d);
    }
    static bool checkPending(const sqluTableInfo* t) {
        return t->tableDesc && (t->tableDesc->flags & SQLD_TCB_LOAD_MARK) != 0;
    }
};

TEST_F(CatalogStep, ALoadOfATableWithIdentityAndGeneratedColumnsIsPreparedWhole) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = request(p);
        sqluCatalogContext context{};
        sqlca constraint{}, ca{};
        ASSERT_EQ(sqluCatalog(agent, d, &context, nullptr, nullptr, d->tableInfo, &constraint, &ca), 0) << ca.sqlcode;
        const sqluTableInfo* t = d->tableInfo;
        EXPECT_NE(d->modifiers, nullptr);
        EXPECT_NE(d->codePages, nullptr);
        EXPECT_NE(d->sort, nullptr);
        EXPECT_EQ(d->cross, nullptr);  // not a cursor load
        EXPECT_EQ(t->numColumns, 3);
        EXPECT_EQ(t->numLoadColumns, 3);
        EXPECT_STREQ(t->specialRegister1Text, "KVTOWNER");
        // A down-level client (no section info): the load does not compute
        // the generated column, so the table is left check-pending.
        EXPECT_EQ(t->noGenColProcessing, 1);
        EXPECT_EQ(t->constraintsTurnedOff, 1);
        EXPECT_TRUE(checkPending(t));
        release(p, d);
    });
}

TEST_F(CatalogStep, ACheckThatFailsFirstLeavesTheTableAsItWas) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = request(p);
        // A modifier text that does not parse: the step ends before check-pending.
        std::vector<uint8_t> text(40, 0);
        const char mods[] = "nosuchmodifier";
        const uint16_t n = uint16_t(sizeof mods - 1);
        memcpy(text.data(), &n, 2);
        memcpy(text.data() + 2, mods, n);
        d->loadParms->modifierText = reinterpret_cast<sqlchar*>(text.data());
        sqluCatalogContext context{};
        sqlca constraint{}, ca{};
        EXPECT_NE(sqluCatalog(agent, d, &context, nullptr, nullptr, d->tableInfo, &constraint, &ca), 0);
        EXPECT_LT(ca.sqlcode, 0);
        EXPECT_EQ(d->tableInfo->constraintsTurnedOff, 0);
        d->loadParms->modifierText = nullptr;
        release(p, d);
        // The table as the next load sees it: not check-pending.
        Pool q;
        LdReqDesc* again = descriptor(q, "STEP");
        sqlca ca2{};
        ASSERT_EQ(again->tableInfo->getBasicInfo(agent, again->table, again->schema, 0, nullptr, &ca2), 0);
        EXPECT_FALSE(checkPending(again->tableInfo));
        q.drop(again);
    });
}

// Check pending is part of the load's unit: a rollback of the unit (as the
// driver's after a failed step) leaves the table as it was, and the commit
// that follows a second step keeps it for the next load.
TEST_F(CatalogStep, CheckPendingIsRolledBackWithTheUnitAndKeptByItsCommit) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        auto pendingNow = [&] {
            Pool q;
            LdReqDesc* again = descriptor(q, "STEP");
            sqlca ca{};
            EXPECT_EQ(again->tableInfo->getBasicInfo(agent, again->table, again->schema, 0, nullptr, &ca), 0);
            const bool pending = checkPending(again->tableInfo);
            q.drop(again);
            return pending;
        };
        for (const bool commit : {false, true}) {
            SCOPED_TRACE(commit ? "commit" : "rollback");
            Pool p;
            LdReqDesc* d = request(p);
            sqluCatalogContext context{};
            sqlca constraint{}, ca{};
            ASSERT_EQ(sqluCatalog(agent, d, &context, nullptr, nullptr, d->tableInfo, &constraint, &ca), 0) << ca.sqlcode;
            EXPECT_EQ(d->tableInfo->constraintsTurnedOff, 1);
            release(p, d);
            EXPECT_TRUE(pendingNow());
            uint32_t out = 0;
            sqlca end{};
            EXPECT_EQ(commit ? sqluv_commit(agent, &out, &end, 0) : sqluv_rollback(agent, &out, &end, 0), 0);
            EXPECT_EQ(end.sqlcode, 0);
            EXPECT_EQ(pendingNow(), commit);
        }
    });
}

TEST_F(CatalogStep, AnEngineGivenTableSkipsTheObjectsButRunsTheChecks) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = request(p);
        sqluCatalogContext context{};
        context.engineTable = 1;
        context.poolId = 2;
        context.objectId = 40;
        d->loadParms->fileType = '5';
        ASSERT_EQ(d->createModifiers(), 0);
        d->modifiers->options.useDefaults = 1;  // refused for a cursor by the checks
        sqlca constraint{}, ca{};
        EXPECT_EQ(sqluCatalog(agent, d, &context, nullptr, nullptr, d->tableInfo, &constraint, &ca), -3525);
        EXPECT_EQ(d->codePages, nullptr);
        EXPECT_EQ(d->tableInfo->poolId, 2);
        d->modifiers->options.useDefaults = 0;
        sqlca ok{};
        EXPECT_EQ(sqluCatalog(agent, d, &context, nullptr, nullptr, d->tableInfo, &constraint, &ok), 0);
        EXPECT_EQ(d->tableInfo->loadColumns, nullptr);  // no load column list
        release(p, d);
    });
}

TEST_F(CatalogStep, ACursorLoadWithActionTMakesNoCrossSection) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        for (char action : {'T', 'I'}) {
            LdReqDesc* d = request(p);
            d->loadParms->fileType = '5';
            d->loadParms->sectionInfo = reinterpret_cast<sqluSectionInfo*>(d);  // an up-level client
            d->action = action;
            sqluCatalogContext context{};
            sqlca constraint{}, ca{};
            const int rc = sqluCatalog(agent, d, &context, nullptr, nullptr, d->tableInfo, &constraint, &ca);
            d->loadParms->sectionInfo = nullptr;
            if (action == 'T') {
                EXPECT_EQ(rc, 0);
                EXPECT_EQ(d->cross, nullptr);
            } else {
                // A cursor load without its statement has no column map.
                EXPECT_EQ(rc, -901);
                EXPECT_NE(d->cross, nullptr);
            }
            release(p, d);
        }
    });
}

// The calling thread serves a partitioned instance of nodes 0 to 5 whose
// own node is `own`, for the object's life.
struct PartitionedInstance {
    explicit PartitionedInstance(int own) : before(sqlz_krcbp) {
        kvtKrcbInit(&block);
        block.instanceType = SQLZ_INSTANCE_PARTITIONED;
        for (int n = 0; n < 6; ++n) block.nodeList[n] = int16_t(n);
        block.nodeList[6] = -1;
        block.nodeCount = 6;
        (void)kvtKrcbSetNode(&block, own);
        kvtKrcbServe(&block);
    }
    ~PartitionedInstance() { kvtKrcbServe(before); }
    SQLZ_KRCB block{};
    SQLZ_KRCB* before;
};

TEST_F(CatalogStep, ANodeThatHoldsNoPartOfTheTableGivesMinus6024) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        PartitionedInstance instance(3);
        Pool p;
        LdReqDesc* d = request(p);
        ASSERT_EQ(d->tableInfo->newTableNodes(), 0);
        d->tableInfo->tableNodes->append(0);
        sqluCatalogContext context{};
        context.flags = SQLU_CONTEXT_FROM_COORDINATOR;
        sqlca constraint{}, ca{};
        EXPECT_EQ(sqluCatalog(agent, d, &context, nullptr, nullptr, d->tableInfo, &constraint, &ca), -6024);
        EXPECT_EQ(ca.sqlcode, -6024);
        EXPECT_EQ(cattest::tokens(ca), (std::vector<std::string>{"STEP", "3"}));
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUCATA");
        release(p, d);
    });
}

// The catalog sub-agent's stand-in: answer k of the sequence on call k,
// with its failed-node status and failed nodes; the table's information
// read as the sub-agent reads it, the table on nodes 0 to 5.
struct SubAgent {
    struct Answer {
        int code;
        int32_t status;
        std::vector<int> failed;
    };
    std::vector<Answer> answers;
    sqle_agent_privatecb* agent = nullptr;
    int calls = 0;
    static int run(int32_t, sqluTableInfo* info, void* self) {
        auto* s = static_cast<SubAgent*>(self);
        const Answer& a = s->answers.at(size_t(s->calls++));
        sqlca ca{};
        if (int rc = sqluGetCatalogInfo(info, s->agent, "STEP", 0, 0, nullptr, nullptr, &ca)) return rc;
        if (info->newTableNodes() != 0) return -3011;
        for (int n = 0; n < 6; ++n) info->tableNodes->append(n);
        info->failedNodeStatus = a.status;
        for (int n : a.failed) sqluNodeSetInMask(info->failedNodeMask, n);
        return a.code;
    }
};

TEST_F(CatalogStep, TheSubAgentsAnswersEndTheStepOrRecoverWithoutTheFailedNode) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        PartitionedInstance instance(0);
        Pool p;
        {
            // An unrecoverable failure: no second attempt.
            LdReqDesc* d = request(p);
            SubAgent sub{{{-1229, 2, {4}}}, agent};
            sqluCatalogContext context{};
            sqlca constraint{}, ca{};
            EXPECT_EQ(sqluCatalog(agent, d, &context, &SubAgent::run, &sub, d->tableInfo, &constraint, &ca), -1229);
            EXPECT_EQ(sub.calls, 1);
            release(p, d);
        }
        {
            // A node failure the load goes on without: rolled back, the
            // failed node out of the target, a new unit of work, again.
            LdReqDesc* d = request(p);
            SubAgent sub{{{-1229, 1, {4}}, {0, 0, {}}}, agent};
            sqluCatalogContext context{};
            sqlca constraint{}, ca{};
            const uint32_t unit = agent->application ? agent->application->unitOfWorkNumber : 0;
            EXPECT_EQ(sqluCatalog(agent, d, &context, &SubAgent::run, &sub, d->tableInfo, &constraint, &ca), 0)
                << ca.sqlcode;
            EXPECT_EQ(sub.calls, 2);
            EXPECT_FALSE(sqluNodeInMask(context.targetNodes, 4));
            EXPECT_TRUE(sqluNodeInMask(context.targetNodes, 0));
            if (agent->application) {
                EXPECT_EQ(agent->application->unitOfWorkNumber, unit + 1);
                EXPECT_EQ(agent->unitOfWorkNumber, unit + 1);
            }
            release(p, d);
        }
    });
}

TEST(CatalogStepDeathTest, AUnitOfWorkNumberThatWrapsEndsTheEngine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sqle_appcb app{};
    sqle_agent_privatecb agent{};
    agent.application = &app;
    agent.flags = 0x5;
    app.unitOfWorkNumber = 41;
    sqluNextUnitOfWork(&agent);
    EXPECT_EQ(app.unitOfWorkNumber, 42u);
    EXPECT_EQ(agent.unitOfWorkNumber, 42u);
    EXPECT_EQ(agent.flags, 0x1u);
    app.unitOfWorkNumber = 0xFFFFFFFFu;
    EXPECT_DEATH(sqluNextUnitOfWork(&agent), "");
}

}  // namespace
