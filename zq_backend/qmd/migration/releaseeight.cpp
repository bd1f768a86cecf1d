/*
 * Changes the stored texts, programs and groups in four steps, run in a fixed order until one
 * fails. Empty text rows are deleted by a direct statement; the other steps go through the object
 * classes, which retrieve a definition, change it and store it. An old transformer or group that
 * cannot be retrieved is passed over with code 0, so databases without them still get the new
 * transformer.
 */
#include "releaseeight.h"

#include "AgentSite.h"
#include "OwnedList.h"
#include "ProgFunc.h"
#include "ProgType.h"
#include "UDPGrouping.h"
#include "cataloguetext.h"
#include "createrule.h"
#include "migrationstatement.h"
#include "parmlistbuilders.h"
#include "programdefinition.h"

namespace {

using qmd::msg;
using qmd::textOf;

constexpr const char* kOldCleanName = "TKL 7.2 Clean Data";
constexpr std::int32_t kRenamedGroup = 45340;
constexpr std::int32_t kRenamedGroupNow = 45532;
constexpr std::int32_t kTransformerGroup = 45277;
constexpr std::int32_t kCleanDataName = 45119;
constexpr const char* kCleanDataDescription =
    "Use clean data to replace data values, remove data rows, clip numeric values,perform "
    "discretization, convert case, and encode missing and invalid values.  The source and target "
    "tables must be in the same database.";

// "PREFIX.name": the transformers' program names carry the prefix in upper case.
ZQSTRING programName(const ZQSTRING& prefix, const char* name) {
    ZQSTRING upper(prefix);
    upper.toUpper();
    return upper + "." + name;
}

// A null text has no length that equals 0, so its row stays. The codes for a whole-table change
// and for a duplicate are accepted.
ZQRC deleteEmptyTexts(ZQOdbcConnect& c, const ZQSTRING& prefix) {
    ZQSTRING table;
    ZQRC rc = qmd::migrationTable(c, prefix, "RZTSTRINGS", table);
    if (rc == 0)
        rc = runMigrationStatement(
            c, "DELETE FROM " + table + " WHERE length(" + c.dialect().column("text") + ") = 0",
            {qmd::kMigrationWholeTable, qmd::kMigrationDuplicate});
    return rc;
}

// The release-7.2 clean-data transformer, where there is one: its name and
// bean class, and the group of older programs.
ZQRC keepOldCleanData(const ZQSTRING& prefix) {
    ProgFunc old;
    // Any code but 0 ends the step as a success, not only "not found".
    if (old.retrieveByProgramName(programName(prefix, "CLEAN")) != 0) return ZQRC();
    // On a second run the name already matches and the update is skipped, but the group is still
    // set below.
    if (old.getName() != ZQSTRING(kOldCleanName)) {
        (void)old.setBeanClassName("TKLv72CleanData");
        (void)old.setName(kOldCleanName);
        if (ZQRC rc = old.update(); rc != 0) return rc;
    }
    UDPGrouping older;
    ZQRC rc = older.retrieveByType(KVT_OLD_KVTPROGRAMS);
    if (rc == 0) rc = old.setUDPGrouping(&older);
    return rc;
}

ZQRC renameGroup() {
    UDPGrouping group;
    // The group is looked up by its former name, so once it is renamed a later run finds nothing
    // and changes nothing.
    if (group.retrieve(textOf(msg(kRenamedGroup))) != 0) return ZQRC();
    (void)group.setName(textOf(msg(kRenamedGroupNow)));
    return group.update();
}

// The parameters, group and program type must all be there before the definition is created; a
// missing group or type is returned as the failure. With prefix "rzt" the program name is
// "RZT.CLEAN81", so the lookup of "RZT.CLEAN" for the old transformer does not find this one.
ZQRC defineNewCleanData(const ZQSTRING& prefix) {
    OwnedList<ProgParm> parms;
    ZQRC rc = populateNewCleanParms(&parms);
    UDPGrouping group;
    if (rc == 0) rc = group.retrieve(textOf(msg(kTransformerGroup)));
    ProgType type;
    if (rc == 0) rc = type.retrieveProgramNum(kStoredProcedureKind);
    AgentSite noSite;
    if (rc == 0)
        rc = createProgFuncs(textOf(msg(kCleanDataName)), kCleanDataDescription,
                             programName(prefix, "CLEAN81"), "", &parms, &noSite, &group, &type,
                             "CleanData");
    return qmd::isDuplicate(rc) ? ZQRC() : rc;
}

}  // namespace

ZQRC migrateR8(ZQOdbcConnect* connection, const ZQSTRING& prefix, const ZQSTRING&,
               const ZQSTRING&, const ZQSTRING&) {
    ZQRC rc = deleteEmptyTexts(*connection, prefix);
    // Runs before defineNewCleanData, so that the old transformer has given up its former name
    // when the new one is created.
    if (rc == 0) rc = keepOldCleanData(prefix);
    if (rc == 0) rc = renameGroup();
    if (rc == 0) rc = defineNewCleanData(prefix);
    return rc;
}
