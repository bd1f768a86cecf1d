// What the parts of the release-3 path of the migration driver share
// (migrationdriver.h): the statements, the password loops, the refreshes of
// the default objects and the conversion of old program rows.
#pragma once

#include <vector>

#include "ZQRC.h"
#include "ZQSTRING.h"
#include "migrationsteps.h"

class AgentSite;
class UDPGrouping;

namespace qmd {

// The statements of the release-3 path, each under the statement rule with
// its own tolerated codes. The retired default group, the configured
// password; the precision digits of columns by type, the missing child-step
// relations, files without a type; the missing target relations, the
// retired parameter, one-blank values, join names, the older password
// columns of rows in the current form and the two-zero-byte passwords.
void clearRetiredSettings(MigrationSteps& steps);
void fixColumnsAndChildSteps(MigrationSteps& steps);
void fixValuesAndOlderPasswords(MigrationSteps& steps);

// The objects whose password its setter refused (too long): each is left
// as it is stored, and the driver names them in its result.
class KeptPasswords {
public:
    void add(const char* kind, const ZQSTRING& name);
    bool empty() const { return names_.empty(); }
    // result, or when it is success and a password was kept: code 0 with
    // the warning flag, the names as tokens (the first ten), one comment
    // line each.
    ZQRC onto(ZQRC result) const;

private:
    std::vector<ZQSTRING> names_;
    std::vector<ZQSTRING> lines_;
};

// The passwords of sources and targets, users and agent sites in the older
// character cipher (`encrypted` 1), each re-stored in its current form.
ZQRC restoreEncipheredPasswords(KeptPasswords& kept);
// The same for passwords in clear (`encrypted` 0): sources, targets and
// agent sites that have one, and every user.
ZQRC restoreClearPasswords(KeptPasswords& kept);

// The default user under its current texts, the user under the old default
// name made the default; neither there is no failure.
ZQRC refreshDefaultUser();
// The first default program group under its current name.
ZQRC renameDefaultProgramGroup();
// The default agent site, refreshed as the user; without one, the first
// agent site. No agent site at all is a failure (3142).
ZQRC chooseAgentSite(AgentSite& site);
// The first program group; none is a failure (3142).
ZQRC chooseProgramGroup(UDPGrouping& group);

// Every old program row not marked yet becomes a program definition of the
// site and the group, with the standard parameters and its step instance
// or triggered program, and is marked. The end of the old rows' listing,
// however it ended (no table included), is success.
ZQRC convertOldProgramRows(MigrationSteps& steps, AgentSite& site, UDPGrouping& group);

}  // namespace qmd
