// Retired subtype texts of sources, targets and statistics rows take the
// names that replaced them.
#include "controlsql.h"
#include "migrationsteps.h"
#include "releasethree.h"

namespace {

struct SubtypeRename {
    const char* old;
    const char* now;
};

// Retired subtype texts and the texts that replace them, in order.
constexpr SubtypeRename kRenames[] = {
    {"KVT/JWV V3.1", "Gundry CISC"},
    {"KVT/JWV V3.6", "Gundry RISC"},
    {"KVT/2 Vendrick", "KVT/2"},
    {"KVT/2 V1", "KVT/2"},
    {"KVT/TRUX Vendrick", "KVT/TRUX"},
    {"KVT/TRUX V1", "KVT/TRUX"},
    {"Oracle V7", "Oracle"},
    {"Sybase V4", "Sybase"},
    {"Sybase V10", "Sybase"},
    {"Microsoft SQLServer V6", "Microsoft SQLServer"},
    {"Belcrest V5", "Belcrest"},
    {"KVT YX V5", "KVT JXK"},
    {"KVT XJW", "KVT NT"},
};

// The statements of one rename: the sources' and targets' subtype, then
// the statistics rows' target subtype.
constexpr const char* kStatements[] = {
    "UPDATE {inforesource} SET subdbType = ? WHERE subdbType = ?",
    "UPDATE {statistics} SET BVTargetDBType = ? WHERE BVTargetDBType = ?",
};

qmd::MigrationSteps::Binder texts(const SubtypeRename& rename) {
    return [&rename](ZQOdbcCursor& cursor) {
        ZQRC rc = qmd::bindChars(cursor, 1, rename.now, 40);
        return rc == 0 ? qmd::bindChars(cursor, 2, rename.old, 40) : rc;
    };
}

}  // namespace

ZQRC migrateSubTypes(ZQOdbcConnect* connection, const ZQSTRING& prefix) {
    qmd::MigrationSteps steps(*connection, prefix);
    for (const SubtypeRename& rename : kRenames)
        for (const char* statement : kStatements) steps.run(statement, texts(rename), {qmd::kMigrationWholeTable});
    return steps.result();
}
