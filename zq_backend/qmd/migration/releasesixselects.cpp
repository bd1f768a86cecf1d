// The loops of the release-6 migration that go through the metadata
// classes: SELECT texts generated anew (the older generator, in one pass)
// and stored as the step's "BVselect" text, and the "&STMT" parameters of
// program steps replaced by the step's SELECT text.
#include "AggreFunc.h"
#include "BusinessView.h"
#include "DIRString.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "ProgParm.h"
#include "releasesixparts.h"

namespace {

constexpr const char* kFlatFile = "Flat File LAN";
constexpr const char* kStatementToken = "&STMT";

// The step's SELECT generated and stored, bound, as its one "BVselect" row.
ZQRC regenerate(ZQOdbcConnect& connection, BusinessView& step) {
    ZQRC rc;
    const ZQSTRING select = step.genAutoSelectStmtOLD(rc);
    if (rc != 0) return rc;
    return DIRString::write(connection, "BVselect", step.getDIRId(), select);
}

ZQRC regenerateReaders(ZQOdbcConnect& connection, DataResource& table) {
    BusinessView step;
    DIRId tableId = table.getDIRId();
    for (ZQRC listed = step.listFirstSourceDR(tableId); listed == 0; listed = step.listNext())
        if (step.getAutoGenSelectStmt())
            if (ZQRC rc = regenerate(connection, step); rc != 0) return rc;
    return ZQRC();
}

ZQRC regenerateSource(ZQOdbcConnect& connection, InformationResource& source) {
    DataResource table;
    for (ZQRC listed = table.listFirstIR(source.getName()); listed == 0; listed = table.listNext())
        if (ZQRC rc = regenerateReaders(connection, table); rc != 0) return rc;
    return ZQRC();
}

ZQRC fillParameters(BusinessView& step) {
    ZQRC rc;
    const ZQSTRING select = step.getSelectStmt(rc);
    AggreFunc* instance = rc == 0 ? step.getAggreFunc(rc) : nullptr;
    if (rc != 0 || !instance) return rc;
    ProgParm parm;
    for (ZQRC listed = parm.listFirstByRef(instance); listed == 0; listed = parm.listNext()) {
        if (parm.getParmData() != ZQSTRING(kStatementToken)) continue;
        rc = parm.setParmData(select);
        if (rc == 0) rc = parm.update();
        if (rc != 0) return rc;
    }
    return ZQRC();
}

}  // namespace

namespace qmd {

ZQRC regenerateFlatFileSelects(ZQOdbcConnect& connection) {
    InformationResource source;
    for (ZQRC listed = source.listFirstdbType(kFlatFile); listed == 0; listed = source.listNext())
        if (ZQRC rc = regenerateSource(connection, source); rc != 0) return rc;
    return ZQRC();
}

ZQRC regenerateGeneratedSelects(ZQOdbcConnect& connection) {
    BusinessView step;
    for (ZQRC listed = step.listFirstNoSelect(); listed == 0; listed = step.listNext())
        if (ZQRC rc = regenerate(connection, step); rc != 0) return rc;
    return ZQRC();
}

ZQRC fillStatementParameters() {
    BusinessView step;
    for (ZQRC listed = step.listFirstUDPSelect(); listed == 0; listed = step.listNext())
        if (ZQRC rc = fillParameters(step); rc != 0) return rc;
    return ZQRC();
}

}  // namespace qmd
