// The release-6 migration: the contents of a control database written by
// a release older than 7.2 rewritten in place so that the current metadata
// classes read them. Flags move from the steps to their target tables,
// flat-file table names are quoted, stored SELECT texts regenerated,
// population types and program links derived, retired user functions
// removed, the run history given process names and group types; old
// subjects become subjects with processes, trigger programs become steps,
// column maps, concurrent cascades, program instances and release-5.2
// schedules take their current form. The migration driver calls it; the
// set-up program owns the unit of work: nothing here commits or rolls
// back, and what ran before a failure stays.
//
// Each function takes the caller's open connection of the control database
// and the schema prefix of its tables, and gives code 0 or the first
// failure that the statement rule (migrationstatement.h) does not clear,
// unchanged. Listings end at their first code other than 0 and go on with
// the next item; their codes are never reported.
#pragma once

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// The whole migration; MIGRATELEVEL "MIGRATELEVEL71" is written as its last
// action. At that level or a later one only the first part runs (flags of
// schedules, flat-file names and their SELECT texts, highest states,
// agent-site modules) and the level stays. s2 to s5 go to migrateMaps.
ZQRC migrateR6(ZQOdbcConnect* connection, const ZQSTRING& prefix, const ZQSTRING& s2,
               const ZQSTRING& s3, const ZQSTRING& s4, const ZQSTRING& s5);

// Every step into a process of a subject: free steps (in no old subject)
// into a subject named after their target database (its name + "(2)" where
// a subject has that name already), steps of one old subject into its
// process, steps of several into the shared process; the processes take
// the tables and security groups of their steps; the old subject links go.
ZQRC migrateR6BVs(ZQOdbcConnect* connection, const ZQSTRING& prefix);
// Every trigger program into a step of its own that its owning step
// cascades to; then the trigger rows and links go. Nothing at the release-6
// level or later.
ZQRC migrateR6TrigFuncs(ZQOdbcConnect* connection, const ZQSTRING& prefix);

// Column maps: edition tokens become edition columns, maps of non-SQL steps
// go, token maps become literal maps, line ends in expressions become
// blanks. The last four arguments are not read.
ZQRC migrateMaps(ZQOdbcConnect* connection, const ZQSTRING& prefix, const ZQSTRING& s2,
                 const ZQSTRING& s3, const ZQSTRING& s4, const ZQSTRING& s5);
// Concurrent cascades become the started steps' schedules and post-cascades.
ZQRC migrateConcurrentCascades(ZQOdbcConnect* connection, const ZQSTRING& prefix);
// Program instances whose parameters no longer fit their definition get a
// definition of their own (one per definition and parameter count); each
// program step then names its instance's definition.
ZQRC migrateAggreFuncs(ZQOdbcConnect* connection, const ZQSTRING& prefix);
// Release-5.2 schedules in their current form, dated today (local time).
ZQRC migrate52Schedules(ZQOdbcConnect* connection, const ZQSTRING& prefix);
