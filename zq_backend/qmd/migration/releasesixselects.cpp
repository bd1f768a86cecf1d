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
    return qmd::eachListed(step, step.listFirstSourceDR(tableId), [&connection](BusinessView& s) {
        return s.getAutoGenSelectStmt() ? regenerate(connection, s) : ZQRC();
    });
}

ZQRC regenerateSource(ZQOdbcConnect& connection, InformationResource& source) {
    DataResource table;
    return qmd::eachListed(table, table.listFirstIR(source.getName()),
                           [&connection](DataResource& t) { return regenerateReaders(connection, t); });
}

ZQRC fillParameters(BusinessView& step) {
    ZQRC rc;
    const ZQSTRING select = step.getSelectStmt(rc);
    AggreFunc* instance = rc == 0 ? step.getAggreFunc(rc) : nullptr;
    if (rc != 0 || !instance) return rc;
    ProgParm parm;
    return qmd::eachListed(parm, parm.listFirstByRef(instance), [&select](ProgParm& p) {
        if (p.getParmData() != ZQSTRING(kStatementToken)) return ZQRC();
        ZQRC rc = p.setParmData(select);
        return rc == 0 ? p.update() : rc;
    });
}

}  // namespace

namespace qmd {

ZQRC regenerateFlatFileSelects(ZQOdbcConnect& connection) {
    InformationResource source;
    return eachListed(source, source.listFirstdbType(kFlatFile),
                      [&connection](InformationResource& s) { return regenerateSource(connection, s); });
}

ZQRC regenerateGeneratedSelects(ZQOdbcConnect& connection) {
    BusinessView step;
    return eachListed(step, step.listFirstNoSelect(),
                      [&connection](BusinessView& s) { return regenerate(connection, s); });
}

ZQRC fillStatementParameters() {
    BusinessView step;
    return eachListed(step, step.listFirstUDPSelect(), fillParameters);
}

}  // namespace qmd
