// Test support of the server's control-database tests: a fresh control
// database per test with the complete metadata schema and the common control
// tables, the steps, processes and editions the reports name, and a queue
// of the test in the logger's place.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BusinessView.h"
#include "Process.h"
#include "QmdDatabase.h"
#include "loggerstandin.h"

namespace servertest {

class ServerDatabase : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A stored step of the group type (populationType), in the process when one is given.
    std::unique_ptr<BusinessView> step(const char* name, int groupType, Process* process = nullptr);
    std::unique_ptr<Process> process(const char* name);
    // A row of the edition table: a step's edition, or a process's (bvType 6).
    void edition(int number, const char* name, int bvType, const char* processName = "");
    // A statement, committed, and the number a one-column query answers (-1
    // when it fails), on the control connection that the server's threads
    // share: under the server's lock of it (ControlWork), as a server thread
    // may be running a unit of work on it at that moment.
    void exec(const std::string& sql);
    long long number(const std::string& sql);
    // "prefix.table"
    std::string table(const char* name) const { return db.table(name).toAscii(); }

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
};

// With a queue of the test in the logger's place.
class ReportingDatabase : public ServerDatabase {
protected:
    void SetUp() override;

    std::unique_ptr<LoggerStandIn> logger;
};

// The server's process-wide state as in a new process: the log-on counts,
// the server's credential, the edition numbering, the kernel with its
// scheduler, the client registry, the job table, the process table and the
// dispatcher.
void resetServerState();

// Without a database: that state fresh for each test, and a queue of the
// test in the logger's place.
class ServerState : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<LoggerStandIn> logger;
};

}  // namespace servertest
