// The fixed statements of the control-database migration: twenty-five
// fix-ups S1 to S25 on the metadata tables, six unique indexes I1 to I6 of
// the refresh, and fifteen column additions K1 to K15 of the release-8
// upgrade. Each is a fixed text with the schema prefix (through the
// dialect's identifier check) and runs under the migration's statement rule
// (runMigrationStatement of migrationstatement.h) with the answers that
// mean "nothing to do" for it counting as success, so that it can run again
// on a database that it has fixed already. The migration decides which run
// in which order. Nothing here commits or rolls back.
#pragma once

#include <span>

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "columnupgrade.h"

enum class MigrationStatement {
    S1, S2, S3, S4, S5, S6, S7, S8, S9, S10, S11, S12, S13, S14, S15, S16, S17, S18, S19, S20,
    S21, S22, S23, S24, S25,
    I1, I2, I3, I4, I5, I6,
};

// The statement's text under the prefix; a prefix that is no identifier is
// the dialect's refusal.
ZQRC migrationStatementText(ZQOdbcConnect& connection, const ZQSTRING& prefix,
                            MigrationStatement statement, ZQSTRING& sql);

// Runs the statement under the rule. S1 to S25 count no row (100) and a
// change of the whole table (513) as success; I1 to I6 an index of that
// definition that exists (605, 1138, and -601, the answer of the back ends
// here).
ZQRC runMigrationStatement(ZQOdbcConnect& connection, const ZQSTRING& prefix,
                           MigrationStatement statement);

// K1 to K15 in order (the last fifteen of controlColumnUpgrades), and all
// of them through addColumn, stopping at the first failure.
std::span<const ColumnAddition> releaseEightColumns();
ZQRC addReleaseEightColumns(ZQOdbcConnect& connection, const ZQSTRING& prefix);
