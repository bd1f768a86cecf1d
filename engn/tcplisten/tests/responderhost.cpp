// A responder host of the discovery tests: loads the listener library
// ("tcplisten.dll") from the folder named by its first argument, as the
// administration server (KVT_ADMIN_SERVER, KVTSYSTEM and KVT_DISCOVER_PORT
// come from its environment), starts the listener on the service of its
// second argument with discovery on, prints "started <code>", and stops
// through kvtListenerStop on SIGTERM, which the end of its input also
// raises. Prints "stopped" and ends 0 once every manager has ended.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqlomod.h"

namespace {

using StartListen = int (*)(sqlcc_listen_config*, sqlcc_listen_table*);

sqlcc_listen_table g_table;

// Waits (at most a minute) until the EDUs of the table have ended.
bool managersEnded() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (int i = 0; i < g_table.count; ++i)
        while (sqlo_does_thread_exist_as_an_EDU(g_table.entries[i].eduId))
            if (std::chrono::steady_clock::now() > deadline) return false;
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tcplisten_responder <library folder> <service>\n");
        return 1;
    }
    // SIGTERM is taken by sigwait below, on this thread, whichever thread it reaches.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, nullptr);
    std::thread([] {
        char buffer[64];
        while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
        }
        kill(getpid(), SIGTERM);
    }).detach();

    SQLO_MODULE module{};
    std::strcpy(module.name, "tcplisten.dll");
    void* entry = nullptr;
    if (sqloLoadModule(&module, argv[1], SQLO_MODULE_DEFAULT) != 0 ||
        sqloResolveAddress(0, &module, "sqlcctcp_start_listen", &entry) != 0) {
        std::printf("started -1\n");
        return 2;
    }
    sqlcc_listen_config config{};
    config.discovery = SQLCC_DISCOVERY_ENABLED;
    std::snprintf(config.service, sizeof config.service, "%s", argv[2]);
    std::snprintf(config.protocols, sizeof config.protocols, "%s", "tcpip");
    const int rc = reinterpret_cast<StartListen>(entry)(&config, &g_table);
    std::printf("started %d\n", rc);
    std::fflush(stdout);
    int signal = 0;
    sigwait(&term, &signal);
    kvtListenerStop(&g_table, SQLCC_STOP_CLEAN);
    const bool ended = managersEnded();
    std::printf("%s\n", ended ? "stopped" : "managers still running");
    std::fflush(stdout);
    std::_Exit(ended ? 0 : 2);
}
