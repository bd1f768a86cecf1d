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
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "cfgfile.h"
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
        install_.linkLibrary(DATAUTIL_LIBRARY, "libdatautil.so");
        folder_ = install_.layout().databaseFolder(0, 1);
        ASSERT_EQ(program("kvteng", {"create", folder_}).status, 0);
        ASSERT_EQ(kvt::inst::writeDefaultConfig(install_.layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database), 0);
        ASSERT_EQ(install_.catalogPageStore("SAMPLE", 1), 0);
        const std::string ddl = scratch_.write("ddl.sql", "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n" +
                                                              std::string(kSchema) + " IN SMS1;\n" +
                                                              "CREATE TABLE APP.V (C1 INTEGER NOT NULL, C2 BIGINT, C3 "
                                                              "DECIMAL(12,2), C4 VARCHAR(40), C5 CHAR(10), C6 DATE) IN SMS1;\n");
        ASSERT_EQ(program("kvteng", {"ddl", folder_, ddl}).status, 0);
    }
    void TearDown() override {
        (void)program("kvtstop", {"NOMSG", "FORCE"});
        // A failed test shows what the node wrote to its diagnostic log.
        if (HasFailure()) {
            std::ifstream in(install_.root() + "/KVTT/log/kvtdiag.log");
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::fprintf(stderr, "%s\n", text.substr(text.size() > 20000 ? text.size() - 20000 : 0).c_str());
        }
    }

    zqtest::ProgramEnd program(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), name == "kvtgen" ? std::string(KVTGEN_PROGRAM) : install_.program(name));
        return zqtest::ProgramRun(scratch_, name + std::to_string(++runs_)).run(args, {});
    }
    void start() {
        const zqtest::ProgramEnd started = program("kvtstart", {"NOMSG"});
        ASSERT_EQ(started.status, 0) << started.err;
    }
    void stop() { (void)program("kvtstop", {"NOMSG", "FORCE"}); }
    // kvtgen's DEL file (about one row in a hundred bad) in the client's folder.
    std::string generate(const std::string& name, int rows, int seed) {
        const std::string schema = scratch_.write("w.sql", kGenSchema);
        const std::string stem = scratch_.folder("client") + "/" + name;
        const zqtest::ProgramEnd gen = program("kvtgen", {"--schema", schema, "--seed", std::to_string(seed), "--rows",
                                                          std::to_string(rows), "--format", "del", "--bad-rate", "0.01",
                                                          "--out", stem});
        EXPECT_EQ(gen.status, 0) << gen.err;
        return stem + ".del";
    }
    std::vector<std::string> rowsOf(const std::string& table) {
        const zqtest::ProgramEnd dump = program("kvteng", {"dump", folder_, "APP." + table, "--canonical-csv"});
        EXPECT_EQ(dump.status, 0) << dump.err;
        std::vector<std::string> out;
        size_t at = 0;
        while (at < dump.out.size()) {
            const size_t end = dump.out.find('\n', at);
            out.push_back(dump.out.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end == std::string::npos ? dump.out.size() : end + 1;
        }
        return out;
    }
    Answer stream(const std::string& table, const std::vector<std::string>& files, uint32_t transfer,
                  const std::vector<uint32_t>& cuts = {}, const std::function<bool(int, int)>& hook = {}) {
        return client_.stream(table, 'I', files, transfer, cuts, hook);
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

    // The node's process id, as its service's pid file records it.
    int nodePid() const {
        for (const auto& f : std::filesystem::directory_iterator(install_.serviceFolder()))
            if (f.path().extension() == ".pid") {
                std::ifstream in(f.path());
                int pid = 0;
                if (in >> pid && pid > 0 && ::kill(pid, 0) == 0) return pid;
            }
        return 0;
    }

    zqtest::ScratchFolder scratch_{"clientnode"};
    zqtest::KvtTestInstall install_{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                    {KVT_SYS_LIBRARY}};
    zqtest::clientload::Client client_{"KVTT", "sample", "APP"};
    std::string folder_;
    int runs_ = 0;
};

}  // namespace clientnode
