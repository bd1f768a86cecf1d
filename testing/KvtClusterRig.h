// Test support of the cluster resource library (header-only, basert-free):
// a test install and instance (KvtTestInstall.h) made ready for the cluster
// work, for the life of the object.
//
// - the instance is clustered (its machine-level mark) and the cluster
//   level records the instance root folder;
// - fake instance services (kvtfakesvc) are installed in the service
//   manager under the names the cluster resources use, each with a record
//   file of its own;
// - every service installed is ended when the rig goes (the manager's
//   stop, then SIGKILL of what still runs), and the engine clock is reset.
// The cluster registry key tree lives in the install's registry folder.
#pragma once

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KvtTestInstall.h"
#include "kvtclock.h"
#include "kvtnumbers.h"
#include "servicetool.h"
#include "sqloenv.h"
#include "sqlopreg.h"

namespace zqtest {

class KvtClusterRig {
public:
    // `programs` are linked into the install's bin/ (zqservice and the fake
    // service at least); `nodes` node lines as KvtTestInstall makes them.
    KvtClusterRig(int nodes, const std::vector<std::string>& programs, const std::vector<std::string>& libraries,
                  const std::string& instance = "KVTT")
        : m_install(nodes, programs, libraries, instance), m_instance(instance) {
        setMachine("KVT_CLUSTERED", "1");
        setCluster("KVT_INSTANCE_ROOT", m_install.root());
    }
    ~KvtClusterRig() {
        for (const std::string& service : m_services) end(service);
        kvtClockReset();
    }
    KvtClusterRig(const KvtClusterRig&) = delete;
    KvtClusterRig& operator=(const KvtClusterRig&) = delete;

    const KvtTestInstall& install() const { return m_install; }
    const std::string& instance() const { return m_instance; }
    std::string root() const { return m_install.root(); }
    std::string folder() const { return m_install.layout().folder(); }

    // Sets (or, for a null value, deletes) a profile value of the instance
    // at the cluster or the machine level.
    void setCluster(const std::string& name, const char* value) { setValue(true, name, value); }
    void setCluster(const std::string& name, const std::string& value) { setValue(true, name, value.c_str()); }
    void setMachine(const std::string& name, const char* value) { setValue(false, name, value); }

    // Installs the fake service `service` for `node` (-1: none) with more of
    // its options ("--start-delay", "500", "--ignore-stop", ...).
    void installFake(const std::string& service, int node, const std::vector<std::string>& options = {}) {
        std::vector<std::string> words = {"install", service, m_install.program("kvtfakesvc"), "--root", root(),
                                          "--instance", m_instance, "--record", recordPath(service)};
        if (node >= 0) words.insert(words.end(), {"--node", std::to_string(node)});
        words.insert(words.end(), options.begin(), options.end());
        if (tool(words) != 0) throw std::runtime_error("cannot install the fake service " + service);
        m_services.push_back(service);
    }
    // Installs a service of another program (kvtinstd, say), ended with the rig.
    void installService(const std::string& service, const std::vector<std::string>& programAndArguments) {
        std::vector<std::string> words = {"install", service};
        words.insert(words.end(), programAndArguments.begin(), programAndArguments.end());
        if (tool(words) != 0) throw std::runtime_error("cannot install the service " + service);
        m_services.push_back(service);
    }
    std::string recordPath(const std::string& service) const { return m_scratch.file(service + ".record"); }
    // The fake service's record: its lines.
    std::vector<std::string> record(const std::string& service) const {
        std::ifstream in(recordPath(service));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Runs zqservice to its end: its full code (-1 when it cannot be run).
    int tool(const std::vector<std::string>& arguments, std::string* output = nullptr) const {
        kvt::inst::ServiceToolRun run;
        if (kvt::inst::runServiceTool(arguments, run) != 0) return -1;
        if (output) *output = run.output;
        return run.code;
    }
    // The service's state number (1 stopped, 4 running), 0 when unknown.
    uint32_t state(const std::string& service) const {
        kvt::inst::ServiceToolState s;
        int code = 0;
        if (kvt::inst::queryServiceTool(service, s, code) != 0 || code != 0) return 0;
        return s.state;
    }
    int pidOf(const std::string& service) const {
        kvt::inst::ServiceToolState s;
        int code = 0;
        if (kvt::inst::queryServiceTool(service, s, code) != 0 || code != 0) return 0;
        return s.pid;
    }
    // Waits up to `bound` for the service to reach the state.
    bool waitForState(const std::string& service, uint32_t wanted,
                      std::chrono::milliseconds bound = std::chrono::seconds(60)) const {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (state(service) != wanted) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Writes a batch file of the instance (a shell script).
    std::string writeBatch(const std::string& name, const std::string& script) const {
        const std::string path = folder() + "/" + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << script;
        return path;
    }
    std::string scratchFile(const std::string& name) const { return m_scratch.file(name); }

private:
    void setValue(bool cluster, const std::string& name, const char* value) {
        SQLO_PREG_HANDLE registry = nullptr;
        const int opened = cluster ? sqloPRegClusterOpen(0, &registry) : sqloPRegMachineOpen(0, &registry);
        if (opened != 0) throw std::runtime_error("cannot open the profile registry");
        const int rc = value ? sqloPRegSetValue(registry, SQLO_PREG_INSTANCE, m_instance.c_str(), name.c_str(), value)
                             : sqloPRegDeleteValue(registry, SQLO_PREG_INSTANCE, m_instance.c_str(), name.c_str());
        cluster ? sqloPRegClusterClose(registry) : sqloPRegMachineClose(registry);
        if (rc != 0 && !(value == nullptr && rc == SQLO_VALUE_NOT_FOUND))
            throw std::runtime_error("cannot set the profile value " + name);
        sqlo_force_refresh_env();
    }
    // Ends a service whatever it does: a fake that ignores its stop is killed.
    void end(const std::string& service) const {
        const int pid = pidOf(service);
        if (pid > 0) kill(pid, SIGKILL);
        (void)tool({"remove", service});
    }

    const ScratchFolder m_scratch{"kvtclusterrig"};
    KvtTestInstall m_install;
    std::string m_instance;
    std::vector<std::string> m_services;
};

}  // namespace zqtest
