/*
 * Reads single profile values of an instance. readClusterValue works through a registry handle
 * that its caller opened and still has to close, while the other two functions open and close
 * their own around one read.
 */
#include "profilevalues.h"

#include "crtrace.h"
#include "kvtnumbers.h"

namespace clusterres {

int readClusterValue(SQLO_PREG_HANDLE registry, const std::string& instance, int node, int number, std::string& value) {
    char text[SQLO_PREG_VALUE_SIZE] = {};
    const int rc = sqloPRegClusterValuePE(SQLO_PREG_INSTANCE, registry, instance.c_str(), node, number, text);
    // A failed read leaves `value` empty, so text from an earlier read cannot be mistaken for this
    // one's.
    value = rc == 0 ? text : "";
    return rc;
}

int ReadClusterProfileValue(const std::string& instance, int number, std::string& value) {
    Trace trace(kTraceProfileValue);
    value.clear();
    SQLO_PREG_HANDLE registry = nullptr;
    if (const int rc = sqloPRegClusterOpen(0, &registry)) return trace.result(rc);
    const int rc = readClusterValue(registry, instance, -1, number, value);
    sqloPRegClusterClose(registry);
    return trace.result(rc);
}

int checkInstanceClustered(const std::string& instance) {
    SQLO_PREG_HANDLE registry = nullptr;
    if (const int rc = sqloPRegMachineOpen(0, &registry)) return rc;
    char text[SQLO_PREG_VALUE_SIZE] = {};
    const int rc = sqloPRegRemoteValuePE(SQLO_PREG_INSTANCE, registry, instance.c_str(), -1, SQLO_ENV_CLUSTERED, text);
    sqloPRegMachineClose(registry);
    return rc;
}

}  // namespace clusterres
