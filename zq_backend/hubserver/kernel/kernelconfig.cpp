// The configuration commands: a client reads the rows the server holds in
// memory, and changes rows in memory and in the configuration table.
//
// A fetch sends the server's own password row of QMD with an empty text.
// An update changes only the rows that a client may change (configuration
// rows.h): never one that names a program, a command line, a library, a
// folder, a file, a host, a service or a data source, nor the server's own
// connection rows; those change through the set-up program on the machine.
// A refused row is 7047, and the update ends there.
#include "ControlWork.h"
#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "configurationrows.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "tracelevels.h"

namespace {

ZQCfgParm parmOf(const ZQConfigurationElement& row) {
    ComponentEnum component = COMP_NONE;
    ZQSTRING name, shortName, text;
    int isString = 0;
    long value = 0;
    row.get(component, name, shortName, isString, text, value);
    ZQCfgParm parm;
    parm.CfgName = name;
    parm.CfgComp = ComponentEnumToString(component);
    parm.CfgValType = isString ? "C" : "N";
    parm.CfgValChar = component == COMP_QMD && name == u"password" ? ZQSTRING() : text;
    parm.CfgValInt = static_cast<int>(value);
    return parm;
}

// Sets the row in memory as text or integer, by what the configuration
// holds (a row it does not hold becomes an integer row).
ZQRC setRow(const ZQCfgParm& parm, ComponentEnum component) {
    ZQSTRING name = parm.getCfgName();
    ZQRC held;
    const bool text = ZQConfiguration::getIsString(component, name, held);
    if (!clientMayChange(component, name.toAscii(), text)) return ZQRC(srvcode::kNotAuthorised);
    ZQConfiguration* configuration = ZQConfiguration::getInstance();
    if (text) return configuration->setValueString(component, name, parm.getCfgValChar(), ZQSTRING());
    return configuration->setValueInt(component, name, parm.CfgValInt, ZQSTRING());
}

// Writes the row; storeVariable commits its own write on the shared
// connection, so the scope only holds the lock.
ZQRC storeRow(ComponentEnum component, const ZQSTRING& name) {
    ControlWork work(ControlWork::LockOnly);
    ZQRC rc = work.start();
    if (rc == 0) rc = ZQConfiguration::getInstance()->storeVariable(component, name);
    return rc;
}

}  // namespace

ZQRC ZQKernel::FetchConfigParms(ZQKernelMessage& request) {
    KernelTrace trace("ZQKernel::FetchConfigParms");
    RWTValSlist<ZQCfgParm> rows;
    for (const ZQConfigurationElement& row : ZQConfiguration::getListAll()) rows.append(parmOf(row));
    request.CfgParmList = rows;
    return ZQRC();
}

ZQRC ZQKernel::UpdateConfigParms(const ZQKernelMessage& request) {
    static constexpr const char* kMethod = "ZQKernel::UpdateConfigParms";
    KernelTrace trace(kMethod);
    ZQRC rc;
    const RWTValSlist<ZQCfgParm> rows = request.CfgParmList;
    for (const ZQCfgParm& parm : rows) {
        const ComponentEnum component = ComponentEnumFromString(parm.getCfgComp());
        if ((rc = setRow(parm, component)) != 0) {
            logQMDError(rc, kMethod, srvcode::kConfigRowNotChanged, ZQSTRING(), 0, {parm.getCfgName(), parm.getCfgComp()});
            break;
        }
        if ((rc = storeRow(component, parm.getCfgName())) != 0) break;
    }
    // A new TRACELVL of RTK takes effect at once, on every thread.
    setKernelTraceSettings(traceLevel(COMP_RTK), kernelAddress.getHostName(), "HUBSERVER");
    return rc;
}
