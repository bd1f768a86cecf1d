// Code 60: the session's caches filled in one request, by the loads of
// their own codes in a fixed order (the administration server runs it
// before every remote task). A load that fails with a code it is expected
// to (a directory that is missing or empty) does not stop the reload; any
// other failure ends it with that load's result and status.
#include <array>
#include <initializer_list>

#include "cfgaops.h"
#include "cfgatrace.h"

namespace cfga {

namespace {

struct ReloadStep {
    Operation load;
    int kind = 0;
    std::array<int32_t, 2> tolerated{};  // zeros are no codes
};

constexpr ReloadStep kSteps[] = {
    {.load = readInstances},
    {.load = readDatabaseDirectory, .tolerated = {-1031}},
    {.load = readDcsDirectory, .tolerated = {-1311}},
    {.load = readNodeDirectory, .kind = CFG_NODE_DIRECTORY, .tolerated = {-1802, -1027}},
    {.load = readNodeDirectory, .kind = CFG_ADMIN_NODE_DIRECTORY, .tolerated = {-1802, -1027}},
    {.load = loadRegistry, .kind = 7},
    {.load = loadRegistry, .kind = 8},
    {.load = readDbmConfig},
    {.load = readCliSources, .kind = CFG_CLI_ODBC_SYSTEM},
    {.load = readCliSources, .kind = CFG_CLI_ODBC_USER},
    {.load = readOdbcSources, .kind = CFG_CLI_ODBC_SYSTEM},
    {.load = readOdbcSources, .kind = CFG_CLI_ODBC_USER},
    {.load = readTcpip},
    {.load = readNetbios},
    {.load = readNpipe},
    {.load = readAppc},
};
static_assert(std::size(kSteps) == 16, "the sixteen loads of the reload");

bool tolerated(const ReloadStep& step, int rc) {
    for (int32_t code : step.tolerated)
        if (code != 0 && code == rc) return true;
    return false;
}

}  // namespace

int reloadSession(cfgSession& session, void*, int, sqlca& ca) {
    Trace trace(kTraceReload);
    for (const ReloadStep& step : kSteps) {
        const int rc = step.load(session, nullptr, step.kind, ca);
        // Warnings do not stop it either.
        if (rc < 0 && !tolerated(step, rc)) return trace.result(rc);
    }
    return trace.result(0);
}

}  // namespace cfga
