// The cluster calls of the layer (sqlocluster.h), over the node file and the
// service manager's command line.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "instancecontrol.h"
#include "kvtnodes.h"
#include "kvtnumbers.h"
#include "servicetool.h"
#include "sqlocluster.h"
#include "sqloinst.h"
#include "sqlomem.h"
#include "sqlt.h"

namespace kvt::inst {

namespace {

constexpr uint32_t kLogComponent = 95;
constexpr uint32_t kStopFunction = 0x75;
constexpr size_t kComputerChars = SQLO_COMPUTER_NAME_SIZE - 1;

}  // namespace

bool isThisComputer(const std::string& computer) {
    char own[SQLO_COMPUTER_NAME_SIZE] = {};
    if (computer.empty() || sqloGetComputerName(own) != 0) return false;
    return strncasecmp(computer.substr(0, kComputerChars).c_str(), own, kComputerChars) == 0 &&
           std::strlen(own) == std::min(computer.size(), kComputerChars);
}

}  // namespace kvt::inst

using namespace kvt::inst;

extern "C" int sqloStopKVTService(const char* service, char*, const char* computer, uint32_t control,
                                  int32_t* result) {
    if (!service || !computer || !result) return SQLO_CALL_FAILED;
    *result = 0;
    if (!isThisComputer(computer)) {
        const std::string text = std::string("The service ") + service + " of computer " + computer +
                                 " cannot be stopped: the service manager reaches this computer's services only";
        sqlt_logerr_str(kLogComponent, kStopFunction, 1, text.c_str(), nullptr, 0, SQLT_LEVEL_WARNING);
        *result = SQLO_ERROR_NOT_SUPPORTED;
        return SQLO_NOT_SUPPORTED;
    }
    ServiceToolRun run;
    if (const int32_t rc = runServiceTool({"stop", service, std::to_string(control)}, run)) return rc;
    *result = run.code;
    return 0;
}

extern "C" int sqloClusterKillOtherMLNNodes(const char* instance, int node) {
    if (!instance) return SQLO_CALL_FAILED;
    SQLO_KVTNODES* block = nullptr;
    if (const int rc = sqloReadKvtnodes(nullptr, 4, &block, 5, nullptr, 1, instance)) return rc;
    int32_t failed = 0;
    for (uint32_t i = 0; i < block->count; ++i) {
        const SQLO_KVTNODE& line = block->lines[i];
        if (line.node == node || !isThisComputer(line.computer)) continue;
        ServiceToolRun run;
        const int32_t rc = runServiceTool(
            {"control", serviceNameOf(instance, line.node, false), std::to_string(kControlEndNow)}, run);
        if (rc != 0 && failed == 0) failed = rc;
    }
    sqlofmblkEx(block);
    return failed;
}
