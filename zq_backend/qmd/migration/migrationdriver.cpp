// The migration driver's dispatch on MIGRATELEVEL and the order of the
// release-3 path.
#include "migrationdriver.h"

#include "AgentSite.h"
#include "UDPGrouping.h"
#include "migrationlevel.h"
#include "passwordmigration.h"
#include "releaseseventwo.h"
#include "releasesix.h"
#include "releasethree.h"
#include "releasethreeparts.h"

namespace {

using qmd::MigrationSteps;

// The release-3 fix-ups, in their order; the passwords that their setters
// refused go to kept.
ZQRC releaseThree(ZQOdbcConnect& connection, const ZQSTRING& prefix, qmd::KeptPasswords& kept) {
    MigrationSteps steps(connection, prefix);
    qmd::clearRetiredSettings(steps);
    steps.then([&kept] { return qmd::restoreEncipheredPasswords(kept); });
    qmd::fixColumnsAndChildSteps(steps);
    steps.then([&connection, &prefix] { return migrateSubTypes(&connection, prefix); })
        .then([&kept] { return qmd::restoreClearPasswords(kept); })
        .then(qmd::refreshDefaultUser)
        .then(migrateUserFunctions)
        .then(migrateProgTypes)
        .then(qmd::renameDefaultProgramGroup);
    qmd::fixValuesAndOlderPasswords(steps);
    // The users that the loops did not store again (those held in the
    // reversible binary form) leave it too.
    steps.then([&connection, &prefix] { return moveUserPasswordsToOneWay(connection, prefix); });
    AgentSite site;
    UDPGrouping group;
    steps.then([&site] { return qmd::chooseAgentSite(site); })
        .then([&group] { return qmd::chooseProgramGroup(group); })
        .then([&steps, &site, &group] { return qmd::convertOldProgramRows(steps, site, group); });
    return steps.result();
}

}  // namespace

ZQRC migrateR3(ZQOdbcConnect* connection, const ZQSTRING& prefix, const ZQSTRING& s2, const ZQSTRING& s3,
               const ZQSTRING& s4, const ZQSTRING& s5) {
    if (ZQRC rc = wipeFreedControlFileSpace(*connection, prefix); rc != 0) return rc;
    const ZQSTRING level = qmd::currentLevel();
    if (level == ZQSTRING(qmd::kReleaseSevenTwoStartLevel)) return migrateR72(connection, prefix, s2, s3, s4, s5);
    qmd::KeptPasswords kept;
    if (level != ZQSTRING(qmd::kReleaseSixLevel))
        if (ZQRC rc = releaseThree(*connection, prefix, kept); rc != 0) return rc;
    ZQRC rc = migrateR6(connection, prefix, s2, s3, s4, s5);
    if (rc == 0) rc = migrateR72(connection, prefix, s2, s3, s4, s5);
    return kept.onto(rc);
}
