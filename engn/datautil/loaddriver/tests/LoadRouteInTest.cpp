// The load route-in's calls that end a load, on a real agent: an end request
// or a call without a request returns at once when no array-input load
// continues; a continuing load is ended through the driver (the caller's
// sqlca gets the result, the descriptor and its pool are freed, the agent's
// marks cleared); a new load and a continuing load's rows answer -2038 with
// the route-in's name and change nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ArrayLoadFixture.h"
#include "KvtEngineHarness.h"
#include "ScratchFolder.h"

namespace {

using loadtest::ArrayLoad;

// A request block of 98 entries; entries 43 and 44 hold `status`, entry 97
// names an area for the final sqlca.
struct Request {
    explicit Request(uint16_t status) : words{status, status} {
        block.resize(sizeof(sqle_kvtra) + 98 * sizeof(sqle_kvtra_triplet));
        request = reinterpret_cast<sqle_kvtra*>(block.data());
        kvtRequestInit(request, SQLE_REQUEST_LOAD, 98);
        request->triplet[97] = {uint32_t(sizeof finalCa), SQLE_KVTRA_SQLCA, &finalCa};
        for (int i = 0; i < 2; ++i) {
            request->triplet[43 + i].length = sizeof(uint16_t);
            request->triplet[43 + i].kind = SQLE_KVTRA_U32_INOUT;
            request->triplet[43 + i].data = &words[i];
        }
    }
    uint16_t words[2];
    sqlca finalCa{};
    std::vector<unsigned char> block;
    sqle_kvtra* request = nullptr;
};

std::string token(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }

class LoadRouteIn : public ::testing::Test {
protected:
    void SetUp() override { harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db")); }
    void TearDown() override {
        harness_->run([](sqle_agent_privatecb*) { ArrayLoad::detach(); });
        harness_.reset();
    }
    zqtest::ScratchFolder scratch_{"routein"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

TEST_F(LoadRouteIn, WithoutAContinuingLoadAnEndReturnsAtOnceAndANewLoadOfNoTableFails) {
    Request end(14), load(0);
    const struct {
        const char* what;
        sqle_kvtra* request;
        uint32_t flags;
        int32_t sqlcode;
    } cases[] = {
        {"no request", nullptr, 0, 0},
        {"an end request", end.request, 0, 0},
        {"a new load naming no table", load.request, 0, -1},
    };
    harness_->run([&](sqle_agent_privatecb* agent) {
        for (const bool withBlock : {false, true}) {
            sqlu_loadapi_load_cb idle{};
            if (withBlock) sqlo_get_static_data()->loadControl = &idle;
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (withBlock ? " (idle control block)" : ""));
                sqlca ca{};
                ca.sqlcode = 99;
                EXPECT_EQ(sqluvtld_route_in(c.request, &ca), c.flags);
                // A request that names no table fails in its descriptor or its catalog step.
                if (c.sqlcode < 0) EXPECT_LT(ca.sqlcode, 0);
                else EXPECT_EQ(ca.sqlcode, c.sqlcode);
                EXPECT_EQ(sqluvtld_route_in(c.request, nullptr), c.flags) << "no sqlca of the caller";
                EXPECT_EQ(agent->utilityFlags & SQLE_AGENT_UTILITY_RUNNING, 0u);
                EXPECT_EQ(agent->flags & SQLE_AGENT_FLAG_LOAD, 0u);
            }
            // The control block the route-in made for the thread.
            SQLO_STATIC_DATA* sd = sqlo_get_static_data();
            if (!withBlock && sd->loadControl) (void)sqlofmblkEx(sd->loadControl);
            ArrayLoad::detach();
        }
    });
}

TEST_F(LoadRouteIn, AContinuingLoadEndsThroughTheDriverAndItsRowsAreNotYetTaken) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        // Rows of a continuing load: refused, the load goes on untouched.
        ArrayLoad rows;
        rows.start(agent);
        Request more(0), end(14);
        sqlca ca{};
        EXPECT_EQ(sqluvtld_route_in(more.request, &ca), SQLU_REPLY_FAILED);
        EXPECT_EQ(token(ca), "sqluvtld_route_in");
        EXPECT_EQ(rows.cb.arrayContinues, 1);
        EXPECT_GT(rows.held(), 0u);

        // Its end request: the array input is marked ended, the driver ends the load.
        agent->uc.flags = 0;
        ca = sqlca{};
        EXPECT_EQ(sqluvtld_route_in(end.request, &ca), 0u) << "0x40 is not passed on";
        EXPECT_EQ(ca.sqlcode, SQLU_SQLCODE_INTERNAL);
        EXPECT_EQ(token(ca), "sqluvtld");
        EXPECT_EQ(rows.remote.requestStatus, SQLU_REMLD_ENDED);
        EXPECT_EQ(end.finalCa.sqlcode, SQLU_SQLCODE_INTERNAL) << "entry 97 gets the final sqlca";
        EXPECT_NE(agent->uc.flags & SQLE_UC_FLAG_ERROR, 0u);
        EXPECT_EQ(rows.held(), 0u);
        EXPECT_EQ(rows.cb.savedRequest, nullptr);
        EXPECT_EQ(agent->flags & SQLE_AGENT_FLAG_LOAD, 0u);
        EXPECT_EQ(agent->utilityFlags & SQLE_AGENT_UTILITY_RUNNING, 0u);
        EXPECT_EQ(rows.cb.arrayCallback->words[SQLU_LOADCB_WORD_INTERNAL], 0u);
        // Ended: a second end returns at once.
        EXPECT_EQ(sqluvtld_route_in(end.request, &ca), 0u);
        EXPECT_EQ(ca.sqlcode, 0);
        sqluLoadAPICBCleanup(&rows.cb);

        // A call without a request keeps a failure the load has already.
        ArrayLoad forced;
        forced.start(agent, SQLU_ARRAY_REBUILD);
        forced.cb.savedRequest->requestSqlca.sqlcode = -1224;
        ca = sqlca{};
        EXPECT_EQ(sqluvtld_route_in(nullptr, &ca), 0u);
        EXPECT_EQ(ca.sqlcode, -1224);
        EXPECT_EQ(forced.remote.requestStatus, 0) << "state 4: the status is the callback's to set";
        EXPECT_EQ(forced.held(), 0u);
        sqluLoadAPICBCleanup(&forced.cb);
        ArrayLoad::detach();
    });
}

}  // namespace
