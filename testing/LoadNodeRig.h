// Test support (header-only): one node of a test instance for loads through
// its channel, as processes. The install links the build's kvtinstd,
// kvtstart, kvtstop, the service tool, kvteng and the real libdatautil.so;
// page-store database 1 ("SAMPLE") is made by kvteng with the default
// configuration and gets the DDL the test gives. start/stop run kvtstart
// and kvtstop; load sends one load request on a connection of its own;
// rowsOf reads a table back by kvteng from the stopped node's files, check
// runs kvteng's consistency check over them. The instance is "KVTT"
// unless the test names another; processInstanceName() gives each test
// process one of its own, so that nodes of test processes that run side by
// side share no name.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "LoadNodeClient.h"
#include "ScratchFolder.h"
#include "cfgfile.h"
#include "programrun.h"

namespace zqtest {

struct LoadNodePrograms {
    std::string instd, start, stop, serviceTool, kvteng, sysLibrary, datautilLibrary;
};

// "KT" and the process id in hex: an instance name (at most 8 characters)
// that no other running test process has.
inline std::string processInstanceName() {
    char name[16];
    std::snprintf(name, sizeof name, "KT%06X", unsigned(::getpid()) & 0xFFFFFFu);
    return name;
}

class LoadNodeRig {
public:
    LoadNodeRig(const std::string& scratchName, const LoadNodePrograms& p, const std::string& instance = "KVTT")
        : m_scratch(scratchName),
          m_install(1, {p.instd, p.start, p.stop, p.serviceTool, p.kvteng}, {p.sysLibrary}, instance),
          m_instance(instance) {
        m_install.linkLibrary(p.datautilLibrary, "libdatautil.so");
        m_folder = m_install.layout().databaseFolder(0, 1);
    }
    ~LoadNodeRig() { stop(); }

    // The database made and catalogued, then the DDL run: false with the reason.
    bool create(const std::string& ddl, std::string* why) {
        const ProgramEnd made = program("kvteng", {"create", m_folder});
        if (made.status != 0) return *why = "kvteng create: " + made.err, false;
        if (kvt::inst::writeDefaultConfig(m_install.layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database) != 0)
            return *why = "the database configuration", false;
        if (m_install.catalogPageStore("SAMPLE", 1) != 0) return *why = "the database directory", false;
        const ProgramEnd ran = program("kvteng", {"ddl", m_folder, m_scratch.write("ddl.sql", ddl)});
        if (ran.status != 0) return *why = "kvteng ddl: " + ran.out + ran.err, false;
        return true;
    }
    // The node started, with a kill point (KVT_KILLPOINT's form) when given.
    ProgramEnd startNode(const std::string& killpoint = "") {
        if (!killpoint.empty()) setenv("KVT_KILLPOINT", killpoint.c_str(), 1);
        ProgramEnd started = program("kvtstart", {"NOMSG"});
        unsetenv("KVT_KILLPOINT");
        return started;
    }
    bool start(const std::string& killpoint = "") { return startNode(killpoint).status == 0; }
    void stop() { (void)program("kvtstop", {"NOMSG", "FORCE"}); }
    // kvteng's consistency check of the stopped node's database.
    ProgramEnd check() { return program("kvteng", {"check", m_folder}); }
    // The node's process id, as its service's pid file records it (0: none running).
    int nodePid() const {
        std::error_code ec;
        for (const auto& f : std::filesystem::directory_iterator(m_install.serviceFolder(), ec))
            if (f.path().extension() == ".pid") {
                std::ifstream in(f.path());
                int pid = 0;
                if (in >> pid && pid > 0 && ::kill(pid, 0) == 0) return pid;
            }
        return 0;
    }

    // One load request on a new connection (no answer: answered false).
    LoadAnswer load(const std::string& schema, const std::string& table, char action, const std::string& file,
                    const std::string& modifiers = "") const {
        return client().run(loadFrame(schema, table, action, file, 0, "", modifiers), 180000);
    }
    // A client of the node's database "sample".
    LoadNodeClient client() const { return LoadNodeClient(m_instance, "sample"); }
    const std::string& instance() const { return m_instance; }
    // A table's rows as kvteng prints them (canonical CSV), the node stopped;
    // a dump that fails gives no rows and its message in *failure.
    std::vector<std::string> rowsOf(const std::string& table, std::string* failure = nullptr) {
        const ProgramEnd dump = program("kvteng", {"dump", m_folder, table, "--canonical-csv"});
        std::vector<std::string> out;
        if (dump.status != 0) {
            std::fprintf(stderr, "kvteng dump %s: %s\n", table.c_str(), dump.err.c_str());
            if (failure) *failure = "kvteng dump " + table + ": " + dump.err;
            return out;
        }
        std::istringstream in(dump.out);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    ProgramEnd program(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), m_install.program(name));
        // bounded well above a large table's fill or dump on a loaded machine
        return ProgramRun(m_scratch, name + std::to_string(++m_runs), std::chrono::minutes(5)).run(args, {});
    }
    // The node's diagnostic entries (the instance's log folder), for a failure's message.
    std::string diagnostics() const {
        std::string out;
        std::error_code ec;
        for (const auto& f : std::filesystem::recursive_directory_iterator(m_install.layout().logFolder(), ec))
            if (f.is_regular_file()) {
                std::ifstream in(f.path());
                out += f.path().filename().string() + ":\n" +
                       std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return out.size() > 20000 ? out.substr(out.size() - 20000) : out;
    }
    const ScratchFolder& scratch() const { return m_scratch; }
    KvtTestInstall& install() { return m_install; }
    const std::string& databaseFolder() const { return m_folder; }

private:
    ScratchFolder m_scratch;
    KvtTestInstall m_install;
    std::string m_instance;
    std::string m_folder;
    int m_runs = 0;
};

}  // namespace zqtest
