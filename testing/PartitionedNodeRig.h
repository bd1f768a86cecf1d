// Test support (header-only): a database partitioned over the kvtinstd
// nodes of a test instance, as processes. The install links the build's
// programs (LoadNodeRig's set) and the real libdatautil.so; start and stop
// run kvtstart and kvtstop; createDatabase makes the database on every node
// at once (its default group over all of them) as the administration API
// does; ddl runs a statement through node 0's channel; load sends one load
// request with partitioned-load options to node 0 and reads the six row
// counters back; diagnostics gives the nodes' log for a failure's message.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "LoadNodeClient.h"
#include "LoadNodeRig.h"
#include "ScratchFolder.h"
#include "loopbackports.h"
#include "programrun.h"
#include "sqle.h"
#include "sqloenv.h"

namespace zqtest {

// Database `name` made on every node of the running instance at once (its
// default group over all of them) as the administration API makes it, with
// page stores and the ODBC files in `odbc`: the SQL code, -1 when the call
// failed. Its variables stay set until forgetDatabaseVariables.
inline int32_t createDatabaseOnEveryNode(const char* name, const ScratchFolder& odbc) {
    setenv("KVT_DEFAULT_STORE", "page", 1);
    setenv("ODBCINI", odbc.file("odbc.ini").c_str(), 1);
    setenv("ODBCSYSINI", odbc.folder("odbcsys").c_str(), 1);
    sqlo_force_refresh_env();
    sqlca ca{};
    const int rc = sqlecrea_api(name, nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca);
    return rc != 0 ? -1 : ca.sqlcode;
}
inline void forgetDatabaseVariables() {
    for (const char* name : {"KVT_DEFAULT_STORE", "ODBCINI", "ODBCSYSINI"}) unsetenv(name);
    sqlo_force_refresh_env();
}

class PartitionedNodeRig {
public:
    PartitionedNodeRig(const std::string& scratchName, const LoadNodePrograms& p, int nodes)
        : m_scratch(scratchName),
          m_install(nodes, {p.instd, p.start, p.stop, p.serviceTool, p.kvteng}, {p.sysLibrary}) {
        m_install.linkLibrary(p.datautilLibrary, "libdatautil.so");
    }
    ~PartitionedNodeRig() {
        stop();
        forgetDatabaseVariables();
    }
    PartitionedNodeRig(const PartitionedNodeRig&) = delete;
    PartitionedNodeRig& operator=(const PartitionedNodeRig&) = delete;

    // The nodes started and database `name` made on all of them: empty, or why not.
    std::string startWithDatabase(const char* name = "SAMPLE") {
        const ProgramEnd started = program("kvtstart", {"NOMSG"});
        if (started.status != 0) return "kvtstart: " + started.out + started.err;
        if (const int32_t rc = createDatabaseOnEveryNode(name, m_scratch); rc != 0)
            return "the database on every node: " + std::to_string(rc);
        return "";
    }
    void stop() { (void)program("kvtstop", {"NOMSG", "FORCE"}); }
    int32_t ddl(const std::string& text) const { return LoadNodeClient("KVTT", "sample").sql(text); }

    struct Loaded {
        LoadAnswer answer;
        std::vector<uint64_t> counts;  // read, skipped, loaded, rejected, deleted, committed; empty: none came back
    };
    // One load request to node 0 on a connection of its own, its data
    // ports a free loopback range.
    Loaded load(const std::string& table, char action, const std::string& file, const PartOptions& o = {},
                int32_t waitMs = 600000) const {
        constexpr unsigned kPorts = 32;
        const std::vector<LoadParm> more = partitionedLoadParms(o, freePortRange(kPorts), kPorts);
        const std::vector<unsigned char> frame =
            loadFrame("KVTOWNER", table, action, file, o.saveCount, "", o.modifiers, "", more);
        Loaded l;
        l.answer = LoadNodeClient("KVTT", "sample").run(frame, waitMs);
        l.counts = rowCountsOf(frame, l.answer);
        return l;
    }
    ProgramEnd program(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), m_install.program(name));
        return ProgramRun(m_scratch, name + std::to_string(++m_runs), std::chrono::minutes(5)).run(args, {});
    }
    // The nodes' diagnostic entries (the instance's log folder), for a failure's message.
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
    KvtTestInstall& install() { return m_install; }
    const ScratchFolder& scratch() const { return m_scratch; }

private:
    ScratchFolder m_scratch;
    KvtTestInstall m_install;
    int m_runs = 0;
};

}  // namespace zqtest
