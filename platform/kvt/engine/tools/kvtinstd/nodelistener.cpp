/*
 * Reads the service name from the instance's configuration, loads the listener library at run time
 * and hands it a config and a table that the object owns. The DRDA peer is installed between
 * loading and starting, and its failure does not keep the listener from starting. Stopping works
 * from the same table, which must therefore outlive the managers listed in it.
 */
#include "nodelistener.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "cfgfile.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqloenv.h"
#include "sqloinst.h"
#include "sqlt.h"

namespace kvtinstd {

namespace {

constexpr const char* kLibrary = "tcplisten.dll";
constexpr uint32_t kComponent = 1, kListenerFunction = 12;
constexpr auto kStopBound = std::chrono::seconds(30);

// The entry is resolved by name and cast to this type, so the compiler cannot check that the
// signature matches the library's.
typedef int (*StartListen)(sqlcc_listen_config* config, sqlcc_listen_table* table);

void logListener(const std::string& text, int32_t code) {
    sqlt_logerr_str(kComponent, kListenerFunction, 1, (text + ": " + std::to_string(code)).c_str(), nullptr, 0,
                    SQLT_LEVEL_ERROR);
}

}  // namespace

int32_t NodeListener::start(const std::string& dbmCfg) {
    kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::DatabaseManager);
    std::string service;
    // A configuration that cannot be read counts as one without a service: the result is 0 and
    // nothing is loaded.
    if (kvt::inst::readConfig(dbmCfg, kvt::inst::ConfigScope::DatabaseManager, block) != 0 ||
        block.get(kvt::inst::SQLF_KTN_SVCENAME, service) != 0 || service.empty())
        return 0;
    char install[SQLO_PATH_SIZE];
    if (int32_t rc = sqloInstallPath(SQLO_THIS_INSTANCE, install)) return rc;
    std::strcpy(m_module.name, kLibrary);
    if (int32_t rc = sqloLoadModule(&m_module, (std::string(install) + "/lib").c_str(), 0)) {
        logListener("The TCP/IP listener library could not be loaded", rc);
        return rc;
    }
    void* entry = nullptr;
    if (int32_t rc = sqloResolveAddress(0, &m_module, "sqlcctcp_start_listen", &entry)) {
        logListener("The TCP/IP listener library has no start", rc);
        return rc;
    }
    // Done before the start, so that the first accepted connection already finds the peer's entry
    // set.
    installPeer(install);
    std::snprintf(m_config.service, sizeof m_config.service, "%s", service.c_str());
    if (int32_t rc = reinterpret_cast<StartListen>(entry)(&m_config, &m_table)) {
        logListener("The TCP/IP listener did not start on " + service, rc);
        stop();
        return rc;
    }
    m_running = true;
    return 0;
}

void NodeListener::installPeer(const char* install) {
    // The DRDA peer answers the connections the listener accepts when the
    // instance names its library (a plain name of the install's lib folder);
    // without one the agents close them.
    const char* name = nullptr;
    sqloGetEnvInternal(SQLO_ENV_DRDA_PEER, &name);
    if (!name || !*name) return;
    // The >= keeps room for the terminating null that the strcpy below writes.
    if (std::strchr(name, '/') || std::strlen(name) >= sizeof m_peer.name) {
        logListener("KVT_DRDA_PEER names no library of the install", SQLO_CALL_FAILED);
        return;
    }
    std::strcpy(m_peer.name, name);
    void* entry = nullptr;
    // The address is looked up only if the load gave 0; rc holds the code of whichever step
    // failed.
    if (int32_t rc = sqloLoadModule(&m_peer, (std::string(install) + "/lib").c_str(), 0);
        rc || (rc = sqloResolveAddress(0, &m_peer, "kvtDrdaPeerEntry", &entry))) {
        logListener("The DRDA peer library could not be loaded", rc);
        return;
    }
    kvtAgentSetCommEntry(reinterpret_cast<KVT_AGENT_COMM_ENTRY>(entry));
}

void NodeListener::stop() {
    if (m_running) {
        // Cleared first, so that a later call, such as the destructor's, does nothing.
        m_running = false;
        const int count = m_table.count;
        (void)kvtListenerStop(&m_table, SQLCC_STOP_CLEAN);
        // One deadline for all managers together: if the first takes 29 seconds, the rest share
        // the last one.
        const auto deadline = std::chrono::steady_clock::now() + kStopBound;
        for (int i = 0; i < count && i < SQLCC_MANAGER_ENTRIES; ++i)
            while (sqlo_does_thread_exist_as_an_EDU(m_table.entries[i].eduId) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The library stays loaded: a manager that did not end in time runs its code.
}

}  // namespace kvtinstd
