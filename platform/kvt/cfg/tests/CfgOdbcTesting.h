// Support of the tests that register ODBC data sources and connect them:
// the database SAMPLE of the test's back end, ready to catalogue, its
// log-on, and isql run on a data source.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "CfgTesting.h"
#include "ScratchFolder.h"
#include "TestDataSources.h"
#include "boundedwait.h"
#include "cfgrecords.h"
#include "dirstore.h"
#include "instlayout.h"
#include "programrun.h"

namespace kvtcfgtest {

// Makes what the alias SAMPLE of a database of the test's back end needs
// and fills its entry, ready to catalogue: on SQLite a local database of
// the instance with its store file, on PostgreSQL the server's database
// at a TCP/IP node, which is catalogued here.
inline void prepareSample(const CfgInstance& instance, cfgDB& database) {
    database.setName("SAMPLE");
    if (zqtest::testBackend() == zqtest::Backend::SQLite) {
        const kvt::inst::InstanceLayout& layout = instance.layout();
        ASSERT_EQ(kvt::inst::createDatabaseFolder(layout, 0, 1), 0);
        std::ofstream(layout.databaseFolder(0, 1) + "/main.db").flush();
        ASSERT_EQ(kvt::inst::addEntry(layout.localDatabaseDirectoryFile(0), kvt::inst::DirectoryKind::LocalDatabase,
                                      {{"alias", "SAMPLE"}, {"database", "SAMPLE"}, {"internalName", "DB00001"}}),
                  0);
        database.setDbname("SAMPLE");
        database.setType('0');
    } else {
        const zqtest::PostgresServer server = zqtest::postgresServer();
        cfgNode node;
        node.setName("PGNODE");
        node.setTCPIPInfo(server.host.c_str(), server.port.c_str(), 0);
        sqlca ca{};
        ASSERT_EQ(node.catalog(CFG_NODE_DIRECTORY, &ca), 0);
        database.setDbname(server.database.c_str());
        database.setType('1');
        database.setNodename("PGNODE");
    }
}

inline void catalogSample(const CfgInstance& instance) {
    cfgDB database;
    ASSERT_NO_FATAL_FAILURE(prepareSample(instance, database));
    sqlca ca{};
    ASSERT_EQ(database.catalog(&ca), 0);
}

// The user and password of the back end (none on SQLite).
inline std::vector<std::string> backendLogOn() {
    if (zqtest::testBackend() == zqtest::Backend::SQLite) return {};
    const zqtest::PostgresServer server = zqtest::postgresServer();
    return {server.user, server.password};
}

// Runs isql on a data source with one statement on its input: its exit
// status and what it printed. Bounded: isql that does not end fails.
inline zqtest::ProgramEnd runIsql(const zqtest::ScratchFolder& folder, const std::vector<std::string>& args) {
    folder.write("isql.in", "SELECT 1\n");
    win::ChildOptions options;
    options.input = win::ChildStream::file(folder.file("isql.in"), O_RDONLY);
    options.output = win::ChildStream::file(folder.file("isql.out"), O_WRONLY | O_CREAT | O_TRUNC);
    options.error = win::ChildStream::file(folder.file("isql.err"), O_WRONLY | O_CREAT | O_TRUNC);
    int error = 0;
    const pid_t pid = win::spawnChild(args, options, error);
    zqtest::ProgramEnd end;
    if (pid <= 0) {
        ADD_FAILURE() << "isql did not start: " << error;
        return end;
    }
    int status = 0;
    const testing::AssertionResult ended =
        zqtest::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, "the end of isql");
    if (!ended) {
        ADD_FAILURE() << ended.message();
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end.out = folder.read("isql.out");
    end.err = folder.read("isql.err");
    return end;
}

}  // namespace kvtcfgtest
