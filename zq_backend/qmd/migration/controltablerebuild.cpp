#include "ZQConfiguration.h"
#include "TimeStamp.h"
#include "controlddl.h"
#include "controlindexes.h"
#include "migrationstatement.h"
#include "tablerebuild.h"

namespace qmd {
namespace {

constexpr const char* kIdentity = "CONTROLDATABASEID";
// The value by which the set-up program asks for the rebuild.
constexpr const char* kRebuildRequested = "MIGRATE";

const RebuildableTable kTables[] = {
    {.name = "BUSINESSVIEW", .create = createBVTable},
    {.name = "BVALIAS", .create = createBVAliasTable},
    {.name = "BVSCHEDULE", .create = createBVSCHEDULETable},
    {.name = "INFORESOURCE", .create = createINFORESOURCETable},
    {.name = "DATARESOURCE", .create = createDATARESOURCETable},
    {.name = "ATTRIBUTE", .create = createATTRIBUTETable},
    {.name = "CONVERSIONATTR", .create = createCONVERSIONATTRTable},
    {.name = "MAP", .create = createMAPTable},
    {.name = "AGENTSITE", .create = createAGENTSITETable},
    {.name = "ATTRIBUTELINK", .create = createATTRIBUTELINKTable},
    {.name = "SECURITYGROUP", .create = createSECURITYGROUPTable},
    {.name = "ZQUSER", .create = createZQUSERTable},
    {.name = "USERFUNCTION", .create = createUSERFUNCTIONTable},
    {.name = "PROGFUNC2", .create = createPROGFUNC2Table},
    {.name = "PROGPARM", .create = createPROGPARMTable},
    {.name = "UDPGROUP", .create = createUDPGROUPTable},
    {.name = "PROGTYPE", .create = createPROGTYPETable},
    {.name = "KEY", .create = createKEYTable},
    {.name = "KEYMAP", .create = createKEYMAPTable},
    {.name = "CUSTCAL", .create = createCUSTCALTable},
    {.name = "CALDATE", .create = createCALDATETable},
    {.name = "SUBJECT", .create = createSUBJECTTable},
    {.name = "FINDATTRKVT", .create = createFINDATTRKVTTable},
    {.name = "RZTSTRINGS", .create = createRZTSTRINGSTable},
    {.name = "PROCESS", .create = createPROCESSTable},
    {.name = "STARSCHEMA", .create = createSTARSCHEMATable},
    {.name = "OLAPCUBE", .create = createOLAPCUBETable},
    {.name = "CORRELATION", .create = createCORRELATIONTable},
};

// The current definition declares transName not null: rows without one get
// an empty text before the column table is copied.
ZQRC fillTransNames(ZQOdbcConnect& c, const ZQSTRING& prefix, const RebuildStatement& run) {
    ZQSTRING table;
    ZQRC rc = migrationTable(c, prefix, "attribute", table);
    if (rc == 0)
        rc = run(c, "UPDATE " + table + " SET transname = '' WHERE transname IS NULL",
                 {kMigrationWholeTable});
    return rc;
}

// The time of the rebuild's end becomes the control database's id.
ZQRC storeNewIdentity() {
    ZQRC rc = ZQConfiguration::getInstance()->setValueString(COMP_QMD, kIdentity,
                                                              TimeStamp().toString(), "");
    if (rc == 0) rc = ZQConfiguration::getInstance()->writeVariable(COMP_QMD, kIdentity);
    return rc;
}

}  // namespace

std::span<const RebuildableTable> rebuildableTables() { return kTables; }

ZQRC rebuildControlTables(ZQOdbcConnect& c, const ZQSTRING& prefix, const RebuildStatement& run) {
    for (const RebuildableTable& t : kTables) {
        ZQRC rc;
        if (ZQSTRING(t.name) == ZQSTRING("ATTRIBUTE")) rc = fillTransNames(c, prefix, run);
        if (rc == 0) rc = rebuildTable(c, prefix, t.name, run);
        if (rc != 0) return rc;
    }
    if (ZQRC rc = storeNewIdentity(); rc != 0) return rc;
    return createIndx(c, prefix, ExistingIndex::CountsAsMade);
}

}  // namespace qmd

ZQRC migrateDataTableR6(ZQOdbcConnect* connection, const char* prefix) {
    ZQRC rc;
    const ZQSTRING id = ZQConfiguration::getValueString(COMP_QMD, qmd::kIdentity, rc);
    // A value that cannot be read asks for the rebuild as a missing one does.
    if (rc == 0 && id != ZQSTRING(qmd::kRebuildRequested)) return rc;
    return qmd::rebuildControlTables(*connection, prefix, runMigrationStatement);
}
