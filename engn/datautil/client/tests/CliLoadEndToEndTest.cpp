// A CLI load on a real agent of a harness database (`ctest -R
// CliLoadEndToEnd`): the load request of file type '6' through the load
// route-in (which answers 3534: the rows may come), the application's rows
// through the agent's array-input entry as the CLI driver makes them (each
// full transfer buffer re-enters the route-in without a request), then the
// application's final call. The media reader reads the segments, the
// formatters parse the transfer rows, and the rows read back by the
// engine's own tool equal those of a DEL load of the same values. The
// application's end of the load leaves nothing loaded and the agent's UC
// block as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "ClientLoadStream.h"
#include "DriverLoad.h"
#include "LoadTableFixture.h"
#include "programrun.h"
#include "sqleagent.h"
#include "sqluint.h"
#include "targetpaths.h"

namespace {

namespace cl = zqtest::clientload;
using loadtabletest::LoadTableTest;

constexpr int32_t kSendNextChunk = 3534;

// The route-in's request of a CLI load of KVTOWNER.T (entry 97 its final sqlca).
struct CliRequest {
    explicit CliRequest(char action) : e(cl::loadTriplets("KVTOWNER", "T", action, 'S', {})) {
        e[45 + 48] = {SQLE_KVTRA_TEXT_IN, {uint8_t('6')}};
        memory.resize((sizeof(sqle_kvtra) + e.size() * sizeof(sqle_kvtra_triplet) + 7) / 8);
        request = reinterpret_cast<sqle_kvtra*>(memory.data());
        kvtRequestInit(request, SQLE_REQUEST_LOAD, uint16_t(e.size()));
        request->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
        for (size_t k = 1; k < e.size(); ++k)
            request->triplet[k] = {uint32_t(e[k].bytes.size()), e[k].kind, e[k].bytes.empty() ? nullptr : e[k].bytes.data()};
    }
    sqlca finalCa() const {
        sqlca out{};
        std::memcpy(&out, e[cl::kFinalSqlca].bytes.data(), sizeof out);
        return out;
    }
    std::vector<cl::Triplet> e;
    std::vector<uint64_t> memory;
    sqle_kvtra* request = nullptr;
    sqlca ca{};
};

// Row i of the test's data: C1 = i, C2 a text of 0 to 20 bytes, NULL now
// and then; its DEL line and its canonical CSV line.
struct Rows {
    explicit Rows(int count) : keys(size_t(count)), texts(size_t(count)), values(size_t(count) * 2) {
        for (int i = 0; i < count; ++i) {
            keys[size_t(i)] = i;
            texts[size_t(i)] = std::string(size_t(1 + i % 20), char('a' + i % 26));
            const bool null = i % 13 == 7;
            sqlz_value* v = &values[size_t(i) * 2];
            v[0] = {SQLV_TYPE_INTEGER, 4, 0, 0, &keys[size_t(i)]};
            v[1] = {SQLV_TYPE_VARCHAR, int16_t(texts[size_t(i)].size()), uint16_t(null ? SQLZ_VALUE_NULL : 0), 0,
                    texts[size_t(i)].data()};
            del += std::to_string(i) + "," + (null ? "" : "\"" + texts[size_t(i)] + "\"") + "\n";
        }
    }
    const sqlz_value* row(int i) const { return &values[size_t(i) * 2]; }
    std::vector<int32_t> keys;
    std::vector<std::string> texts;
    std::vector<sqlz_value> values;
    std::string del;
};

using ArrayInput = int (*)(sqle_agent_privatecb*, const sqlz_value* const*, uint32_t, sqlca*);

class CliLoadEndToEnd : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        hooks_.sqluCliAddRecToBuffer = reinterpret_cast<void*>(&sqluCliAddRecToBuffer);
        open();
        makeTable(false, 0);
    }
    // The table's rows as the engine's tool prints them (the harness closed).
    std::string dumpRows() {
        harness_.reset();
        const zqtest::ProgramEnd dump = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.T", "--canonical-csv"}, {});
        EXPECT_EQ(dump.status, 0) << dump.err;
        open();
        return dump.out;
    }
    // The rows as the CLI driver gives them: arrays of `batch` through the
    // agent's array-input entry, which the load redirected.
    static int arrayInsert(sqle_agent_privatecb* agent, const std::vector<const sqlz_value*>& rows, size_t batch,
                           sqlca* ca) {
        for (size_t at = 0; at < rows.size(); at += batch) {
            auto input = reinterpret_cast<ArrayInput>(agent->ucFunctions.entry[SQLE_UC_FUNCTION_ARRAY_INPUT]);
            const uint32_t n = uint32_t(std::min(batch, rows.size() - at));
            if (const int rc = input(agent, rows.data() + at, n, ca)) return rc;
        }
        return 0;
    }
    static std::string tokens(const sqlca& ca) { return cl::tokensOf(ca); }
};

// 100,000 rows (20,000 in the DMS table space, whose 512 pages hold no more).
TEST_P(CliLoadEndToEnd, TheApplicationsRowsLoadAsADelLoadOfTheSameValues) {
    const int count = dms() ? 20000 : 100000;
    const Rows data(count);
    std::vector<const sqlz_value*> rows;
    for (int i = 0; i < count; ++i) rows.push_back(data.row(i));
    harness_->run([&](sqle_agent_privatecb* agent) {
        const SQLE_UC_FUNCTIONS own = agent->ucFunctions;
        CliRequest load('I');
        sqlca ca{};
        (void)sqluvtld_route_in(load.request, &ca);
        ASSERT_EQ(ca.sqlcode, kSendNextChunk) << tokens(ca);
        EXPECT_NE(std::memcmp(&agent->ucFunctions, &own, sizeof own), 0) << "the array input goes to the load";
        sqlca rowsCa{};
        ASSERT_EQ(arrayInsert(agent, rows, 1000, &rowsCa), 0) << rowsCa.sqlcode << " " << tokens(rowsCa);
        CliRequest last('I');
        ca = sqlca{};
        (void)sqluvtld_route_in(last.request, &ca);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokens(ca);
        EXPECT_EQ(last.finalCa().sqlcode, ca.sqlcode) << "entry 97 gets the final sqlca";
        EXPECT_EQ(std::memcmp(&agent->ucFunctions, &own, sizeof own), 0) << "the agent's UC block is its own again";
        EXPECT_EQ(agent->arrayInputLoad, nullptr);
        EXPECT_EQ(agent->flags & SQLE_AGENT_FLAG_LOAD, 0u);
    });
    const std::string cli = dumpRows();
    EXPECT_EQ(std::count(cli.begin(), cli.end(), '\n'), count);

    const std::string file = scratch_.write("rows.del", data.del);
    harness_->run([&](sqle_agent_privatecb* agent) {
        loadtabletest::DriverLoad l;
        l.pool = pool_;
        l.tableId = table_;
        l.action = 'R';
        l.file = file;
        sqlca ca;
        (void)loadtabletest::runDriverLoad(agent, l, ca);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokens(ca);
    });
    const std::string del = dumpRows();
    EXPECT_TRUE(cli == del) << "the CLI load's rows differ from the DEL load's (" << cli.size() << " and " << del.size()
                            << " bytes)";
}

// Rows longer than what a segment has left, and the application's rows
// of every length a VARCHAR(20) takes, in arrays of one row: each row on
// its own call, the transfer buffers handed over as they fill.
TEST_P(CliLoadEndToEnd, RowByRowCallsAndARowWithoutValuesIsRejected) {
    const Rows data(3000);
    std::vector<const sqlz_value*> rows;
    for (int i = 0; i < 3000; ++i) rows.push_back(i == 1500 ? nullptr : data.row(i));
    harness_->run([&](sqle_agent_privatecb* agent) {
        CliRequest load('I');
        sqlca ca{};
        (void)sqluvtld_route_in(load.request, &ca);
        ASSERT_EQ(ca.sqlcode, kSendNextChunk) << tokens(ca);
        sqlca rowsCa{};
        ASSERT_EQ(arrayInsert(agent, rows, 1, &rowsCa), 0) << rowsCa.sqlcode;
        CliRequest last('I');
        ca = sqlca{};
        (void)sqluvtld_route_in(last.request, &ca);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokens(ca);
    });
    const std::string cli = dumpRows();
    EXPECT_EQ(std::count(cli.begin(), cli.end(), '\n'), 2999) << "the row without values is rejected";
    EXPECT_EQ(cli.find("1500,"), std::string::npos);
}

// The application's end (sqluCliShutDownLoad with its sqlca) stops the
// load as interrupted: nothing is loaded, the agent's UC block is its own
// and a new load runs on the agent.
TEST_P(CliLoadEndToEnd, TheApplicationsEndStopsTheLoadAndPutsTheAgentsUcBlockBack) {
    const Rows data(5000);
    std::vector<const sqlz_value*> rows;
    for (int i = 0; i < 5000; ++i) rows.push_back(data.row(i));
    harness_->run([&](sqle_agent_privatecb* agent) {
        const SQLE_UC_FUNCTIONS own = agent->ucFunctions;
        CliRequest load('I');
        sqlca ca{};
        (void)sqluvtld_route_in(load.request, &ca);
        ASSERT_EQ(ca.sqlcode, kSendNextChunk) << tokens(ca);
        sqlca rowsCa{};
        ASSERT_EQ(arrayInsert(agent, rows, 500, &rowsCa), 0) << rowsCa.sqlcode;
        auto* remote = static_cast<SQLU_REMLD_CB*>(agent->arrayInputLoad);
        ASSERT_NE(remote, nullptr);
        sqlca application{};
        sqloinca(&application);
        application.sqlcode = -952;
        (void)sqluCliShutDownLoad(remote, &application);
        EXPECT_EQ(std::memcmp(&agent->ucFunctions, &own, sizeof own), 0) << "the agent's UC block is its own again";
        EXPECT_EQ(agent->arrayInputLoad, nullptr);
        auto* lb = static_cast<sqlu_loadapi_load_cb*>(sqlo_get_static_data()->loadControl);
        EXPECT_TRUE(!lb || !lb->arrayContinues) << "the load waits no more";
        EXPECT_EQ(agent->flags & SQLE_AGENT_FLAG_LOAD, 0u);
    });
    const std::string cli = dumpRows();
    EXPECT_EQ(std::count(cli.begin(), cli.end(), '\n'), 0) << "an interrupted load loads nothing";
}

INSTANTIATE_TEST_SUITE_P(Pools, CliLoadEndToEnd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Dms" : "Sms"; });

}  // namespace
