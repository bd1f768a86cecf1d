// The links of which a step has at most one, written at once as relation
// rows: its target table (within its process), its source and target
// warehouse sources and its update security group; and the locked getters
// of the server.
#include <string>

#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "Process.h"
#include "SecurityGroup.h"
#include "bvmodule.h"
#include "qmdfailure.h"

ZQRC BusinessView::linkSingle(RelationCollectionBase& links, DIRBase* object, const char* operation,
                              bool withinProcess) {
    const std::string method = std::string("BusinessView::") + operation;
    return addLink(links, object, {method.c_str(), operation}, withinProcess);
}

ZQRC BusinessView::checkProcessTable(const DIRId& table, const char* operation) {
    // Only the first process by name counts.
    Process process;
    DIRId step = id;
    ZQRC rc = process.listFirstByBV(step);
    if (isNotFound(rc)) return ZQRC();
    if (rc != 0) return rc;
    DIRId processId = process.getDIRId();
    DataResource member;
    for (rc = member.listFirstByProcess(processId); rc == 0; rc = member.listNext())
        if (member.getDIRId() == table) return ZQRC();
    return qmd::failure(qmd::kTableNotInProcess, kBVModule, (std::string("BusinessView::") + operation).c_str(),
                        {kBVClass, operation});
}

ZQRC BusinessView::setTargetResource(DataResource* trgtRes) {
    return linkSingle(rel->output, trgtRes, "setTargetResource", true);
}

ZQRC BusinessView::setSourceIR(InformationResource* srcIR) {
    return linkSingle(rel->sourceIR, srcIR, "setSourceIR");
}

ZQRC BusinessView::setTargetIR(InformationResource* trIR) {
    return linkSingle(rel->targetIR, trIR, "setTargetIR");
}

ZQRC BusinessView::setUpdateSG(SecurityGroup* sg) { return linkSingle(rel->updateGroup, sg, "setUpdateSG"); }
