/*
 * Walks three nested listings, from the programs of the replication group to their instances and
 * to the parameters of each, and rewrites the subtype text of the second parameter. Each level
 * hands the next one to qmd::eachListed as its callback, so a failure returned at the bottom
 * travels up as the result.
 */
#include "replicationparameters.h"

#include "AggreFunc.h"
#include "InformationResource.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "UDPGrouping.h"
#include "enumTable.h"
#include "migrationsteps.h"

namespace {

// The subtype's plain text in place of the text that names it.
ZQRC rewriteParameter(ProgParm& parameter) {
    // Skipped parameters answer success, because a failure would end the whole walk.
    if (parameter.getOrderNo() != 2) return ZQRC();
    const ZQSTRING data = parameter.getParmData();
    if (data.empty()) return ZQRC();
    const sdbType subtype = InformationResource::sdbTypeFromString(data);
    // 0 means that the text names no known subtype; it then stays as it is.
    if (subtype == 0) return ZQRC();
    if (ZQRC rc = parameter.setParmData(enumTable::enumToString(zqenum::sdbType, subtype, 0)); rc != 0)
        return rc;
    (void)parameter.update();  // a parameter that cannot be written keeps its text
    return ZQRC();
}

ZQRC rewriteInstance(AggreFunc& instance) {
    ProgParm parameter;
    return qmd::eachListed(parameter, parameter.listFirstByRef(&instance), rewriteParameter);
}

ZQRC rewriteProgram(ProgFunc& program) {
    AggreFunc instance;
    DIRId id = program.getDIRId();
    return qmd::eachListed(instance, instance.listFirstByProgFunc(id), rewriteInstance);
}

}  // namespace

ZQRC rewriteReplicationParameters() {
    UDPGrouping group;
    if (ZQRC rc = group.retrieveByType(REPLICATION_GROUP); rc != 0) return rc;
    ProgFunc program;
    DIRId id = group.getDIRId();
    return qmd::eachListed(program, program.listFirstByGrp(id), rewriteProgram);
}
