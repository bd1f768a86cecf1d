// The migration of an existing control database to the current level, in
// place: the configuration rows brought up to date, then the sequence that
// the configuration row QMD/MIGRATELEVEL chooses, and "MIGRATELEVEL80"
// written at the end of the two upgrades.
//
//   no level, "MIGRATELEVEL71"                           the full upgrade
//   "MIGRATELEVEL72", "MIGRATELEVEL74", "MIGRATELEVEL75" the release-8 upgrade
//   "MIGRATELEVEL80"                                     the refresh (level kept)
//   anything else (compared exactly)                     99, nothing changed
//
// The whole migration is one unit of work on the process's control
// connection, switched to manual commit for it: the configuration rows,
// the statements, the metadata library's work and the level commit
// together, and any failure rolls all of it back, so that a failed run
// leaves the database as it was and the next one starts from the same
// state (both back ends run DDL inside a transaction).
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

enum class MigrationSequence { FullUpgrade, ReleaseEightUpgrade, Refresh, InvalidLevel };

// The sequence of a level's text; the empty text is no level.
MigrationSequence migrationSequenceOf(const ZQSTRING& level);

// database, prefix, userId and password of the control database; mode
// "INSTALL" (exactly) is the set-up's install mode. Success; the failure
// of the first step that failed, unchanged; 99 (domain WhsQMD, method
// XNREGI) for a level that names no sequence. On success the connection is
// closed, and after the full upgrade the ODBC environment freed; on a
// failure the connection stays open, its work rolled back.
ZQRC migrateControlDatabase(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                            const ZQSTRING& password, const ZQSTRING& mode);

// The engine identity check: the engine's name and version as the
// connection reports them against the rows QMD/DBTYPE and QMD/DBVERSION.
// Where a row is missing, or the engine is the one recorded with another
// major version (the leading digits of the version text), the rows get the
// engine's values, each inserted when missing and updated when there (so a
// database holding only one of them is mended, never refused), and the
// control database's identity QMD/CONTROLDATABASEID changes as asked: the
// migration's full upgrade marks it "MIGRATE" (when there is one), so that
// the column upgrade rebuilds the older tables; a new database's
// initialisation deletes its rows before the metadata tables write it anew.
// The rows are written into the caller's unit of work.
enum class IdentityChange { MarkForRebuild, Forget };
ZQRC checkEngineIdentity(ZQOdbcConnect& connection, const ZQSTRING& prefix,
                         IdentityChange change = IdentityChange::MarkForRebuild);

// Told the name and the time of every step of a migration (a statement
// "S1", a column "K3", a routine by its name) once the step has run; none
// by default. For measurements: single-threaded, as the migration is.
using MigrationStepTimes = std::function<void(const std::string& step, std::chrono::nanoseconds time)>;
void setMigrationStepTimes(MigrationStepTimes observer);
