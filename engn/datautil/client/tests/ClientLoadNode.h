// Test support of the client-data node tests: a temporary instance whose
// kvtinstd runs the real libdatautil.so, a page-store database made by
// kvteng with the tables APP.W and APP.V, kvtgen's DEL files in a client
// folder the node is not told of, the rows read back by kvteng from the
// stopped node's files, and the node's diagnostic log shown on a failure.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ClientLoadStream.h"
#include "LoadNodeRig.h"
#include "programrun.h"
#include "targetpaths.h"


namespace clientnode {

using zqtest::clientload::Answer;
using zqtest::clientload::tokensOf;

constexpr const char* kSchema =
    "CREATE TABLE APP.W (C1 INTEGER NOT NULL, C2 BIGINT, C3 DECIMAL(12,2), C4 VARCHAR(40), C5 CHAR(10), C6 DATE)";
constexpr const char* kGenSchema =
    "CREATE TABLE W (C1 INTEGER NOT NULL, C2 BIGINT, C3 DECIMAL(12,2), C4 VARCHAR(40), C5 CHAR(10), C6 DATE)";

class ClientLoadNode : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(rig_.create("CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n" + std::string(kSchema) +
                                    " IN SMS1;\n"
                                    "CREATE TABLE APP.V (C1 INTEGER NOT NULL, C2 BIGINT, C3 "
                                    "DECIMAL(12,2), C4 VARCHAR(40), C5 CHAR(10), C6 DATE) IN SMS1;\n",
                                &why))
            << why;
    }
    void TearDown() override {
        rig_.stop();
        // A failed test shows what the node wrote to its diagnostic log.
        if (HasFailure()) std::fprintf(stderr, "%s\n", rig_.diagnostics().c_str());
    }

    void start() {
        const zqtest::ProgramEnd started = rig_.startNode();
        ASSERT_EQ(started.status, 0) << started.err;
    }
    void stop() { rig_.stop(); }
    // kvtgen's DEL file (about one row in a hundred bad) in the client's folder.
    std::string generate(const std::string& name, int rows, int seed) {
        const std::string schema = scratch_.write("w.sql", kGenSchema);
        const std::string stem = scratch_.folder("client") + "/" + name;
        const zqtest::ProgramEnd gen =
            zqtest::ProgramRun(scratch_, "kvtgen" + std::to_string(++runs_))
                .run({KVTGEN_PROGRAM, "--schema", schema, "--seed", std::to_string(seed), "--rows",
                      std::to_string(rows), "--format", "del", "--bad-rate", "0.01", "--out", stem},
                     {});
        EXPECT_EQ(gen.status, 0) << gen.err;
        return stem + ".del";
    }
    std::vector<std::string> rowsOf(const std::string& table) {
        std::string failure;
        std::vector<std::string> rows = rig_.rowsOf("APP." + table, &failure);
        EXPECT_EQ(failure, "");
        return rows;
    }
    Answer stream(const std::string& table, const std::vector<std::string>& files, uint32_t transfer,
                  const std::vector<uint32_t>& cuts = {}, const std::function<bool(int, int)>& hook = {}) {
        return client_.stream(table, 'I', files, transfer, cuts, hook);
    }
    // The files as the client feeder streams them (kvt::load::ClientStream).
    Answer feed(const std::string& table, const std::vector<std::string>& files, uint32_t transfer) {
        return client_.feed(table, 'I', files, transfer);
    }
    Answer serverLoad(const std::string& table, char action, const std::vector<std::string>& files) {
        return client_.serverLoad(table, action, files);
    }

    // TERMINATE of the table once the node took up the end of the load
    // before it (a load whose client went ends when the node sees it; bounded).
    void terminateTable(const std::string& table) {
        Answer t;
        for (int i = 0; i < 100; ++i) {
            t = serverLoad(table, 'T', {});
            if (t.answered && t.ca.sqlcode != -2008 && t.ca.sqlcode != -911) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_TRUE(t.answered);
        EXPECT_TRUE(t.ca.sqlcode >= 0 || t.ca.sqlcode == -27902) << t.ca.sqlcode;
    }

    int nodePid() const { return rig_.nodePid(); }

    zqtest::LoadNodeRig rig_{"clientnode", {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM,
                                            KVT_SYS_LIBRARY, DATAUTIL_LIBRARY}};
    const zqtest::ScratchFolder& scratch_ = rig_.scratch();
    zqtest::clientload::Client client_{"KVTT", "sample", "APP"};
    int runs_ = 0;
};

}  // namespace clientnode
