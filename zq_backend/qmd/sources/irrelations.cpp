// The relationship check of a definition that the import runs: its tables'
// own checks, its security groups of the two kinds, its programs.
#include "DataResource.h"
#include "InformationResource.h"
#include "ProgFunc.h"
#include "ProgType.h"
#include "irmodule.h"

namespace {

constexpr const char* kMethod = "InformationResource::validateRelationships";

}  // namespace

ZQRC InformationResource::validateRelationships() {
    const auto refused = [&](int code) { return qmd::failure(code, kIRModule, kMethod, {name}); };
    DataResource table;
    ZQRC rc;
    for (rc = table.listFirstIR(name); rc == 0; rc = table.listNext())
        if (ZQRC bad = table.validateRelationships(); bad != 0) return bad.AddComment(kMethod);
    if (!isNotFound(rc)) return rc;
    const int sourceGroups = securityGroupSourceList->entries(rc);
    if (rc != 0) return rc.AddComment(kMethod);
    const int targetGroups = securityGroupTargetList->entries(rc);
    if (rc != 0) return rc.AddComment(kMethod);
    if (sourceGroups > 0 && targetGroups > 0) return refused(qmd::kSourceAndTargetGroups);
    if (sourceGroups > 0 && isWarehouse != 0) return refused(qmd::kTargetWithSourceGroups);
    if (targetGroups > 0 && isWarehouse == 0) return refused(qmd::kSourceWithTargetGroups);
    ProgFunc program;
    DIRId self = id;
    for (rc = program.listFirstByIR(self); rc == 0; rc = program.listNext()) {
        ZQRC typeRc;
        const std::int32_t kind = program.getProgType(typeRc);
        if (typeRc != 0) return typeRc.AddComment(kMethod);
        // Only a stored procedure (the transformers) reads sources of its own.
        if (kind != kStoredProcedureKind) return refused(qmd::kSourcesNotStoredProc);
    }
    return isNotFound(rc) ? ZQRC() : rc;
}
