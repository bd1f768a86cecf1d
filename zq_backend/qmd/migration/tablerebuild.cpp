/*
 * Rebuilds one table by looking up its entry, opening a savepoint and running a fixed chain of
 * steps, each of which runs only while rc is still 0. Tables are made through the entry's create
 * function, while copies and drops go through the caller's run function. One column list, worked
 * out while both tables exist, serves both copies.
 */
#include "tablerebuild.h"

#include <vector>

#include "Savepoint.h"
#include "migrationstatement.h"
#include "qmdfailure.h"
#include "sqlerrors.h"

namespace qmd {
namespace {

constexpr const char* kModule = "QMDPMIGR";

const RebuildableTable* known(const ZQSTRING& table) {
    for (const RebuildableTable& t : rebuildableTables())
        if (table == ZQSTRING(t.name)) return &t;
    return nullptr;
}

// Takes copies because toLower changes its string; the caller's names keep their case.
bool sameName(ZQSTRING a, ZQSTRING b) {
    a.toLower();
    b.toLower();
    return a == b;
}

// "a, b, ...": the columns of the twin (the current definition) that the
// old table has too, each through the dialect's identifier check.
ZQRC sharedColumns(ZQOdbcConnect& c, const ZQSTRING& old, const ZQSTRING& twin, ZQSTRING& list) {
    // The condition 1 = 0 selects no rows, so these queries yield only column names. With A, B, C
    // in the twin and c, a in the old table, the list becomes "A, C": the twin's order and
    // spelling.
    std::vector<ZQSTRING> current, held;
    ZQRC rc = c.queryColumns("SELECT * FROM " + twin + " WHERE 1 = 0", current);
    if (rc == 0) rc = c.queryColumns("SELECT * FROM " + old + " WHERE 1 = 0", held);
    for (const ZQSTRING& column : current) {
        if (rc != 0) break;
        bool inOld = false;
        for (const ZQSTRING& h : held) inOld = inOld || sameName(column, h);
        if (!inOld) continue;
        ZQSTRING name;
        rc = c.dialect().identifier(column, name);
        list += (list.empty() ? "" : ", ") + name;
    }
    return rc;
}

ZQRC copy(const RebuildStatement& run, ZQOdbcConnect& c, const ZQSTRING& from, const ZQSTRING& to,
          const ZQSTRING& columns) {
    return run(c, "INSERT INTO " + to + " (" + columns + ") SELECT " + columns + " FROM " + from, {});
}

ZQRC drop(const RebuildStatement& run, ZQOdbcConnect& c, const ZQSTRING& table) {
    // A missing table is accepted, since normally no twin is left over at the first drop.
    return run(c, "DROP TABLE " + table, {kSqlObjectNotFound});
}

// The steps of one rebuild, each stopping at the first failure.
ZQRC rebuildSteps(ZQOdbcConnect& c, const ZQSTRING& prefix, const RebuildableTable& t,
                  const RebuildStatement& run) {
    const ZQSTRING name(t.name), twinName = name + "T";
    ZQSTRING old, twin, columns;
    ZQRC rc = migrationTable(c, prefix, name, old);
    if (rc == 0) rc = migrationTable(c, prefix, twinName, twin);
    // A twin left by an interrupted run holds rows that must not come back twice.
    if (rc == 0) rc = drop(run, c, twin);
    if (rc == 0) rc = t.create(c, prefix, twinName);
    // Has to come after the twin is made and before the old table is dropped, as it reads both.
    if (rc == 0) rc = sharedColumns(c, old, twin, columns);
    if (rc == 0) rc = copy(run, c, old, twin, columns);
    if (rc == 0) rc = drop(run, c, old);
    if (rc == 0) rc = t.create(c, prefix, name);
    // old now names the newly made table, so the rows travel back under the original name.
    if (rc == 0) rc = copy(run, c, twin, old, columns);
    if (rc == 0) rc = drop(run, c, twin);
    return rc;
}

}  // namespace

ZQRC rebuildTable(ZQOdbcConnect& c, const ZQSTRING& prefix, const ZQSTRING& table,
                  const RebuildStatement& run) {
    const RebuildableTable* t = known(table);
    if (t == nullptr) return failure(kNotFound, kModule, "MoveDataCreateNewTableR6", {table});
    Savepoint unit(c);
    ZQRC rc = unit.start();
    if (rc == 0) rc = rebuildSteps(c, prefix, *t, run);
    if (rc != 0) {
        (void)unit.rollback();  // the step's failure is the one reported
        return rc;
    }
    return unit.release();
}

}  // namespace qmd

ZQRC MoveDataCreateNewTableR6(ZQOdbcConnect* connection, const char* prefix, const char* table) {
    return qmd::rebuildTable(*connection, prefix, table, runMigrationStatement);
}
