// The control database that the logger needs, for an installation that the
// set-up program has not prepared: the common control tables (ControlTables.h)
// and the logger's configuration rows of component Log with their default
// values: LOGSERVICENAME "zqlogger", LOGHOSTNAME the local host name,
// LOGPURGELIMIT 1000, TRACELVL 0, ALERTONERROR 0, ALERTONERRORCL " ".
// Tables and rows that exist already are kept as they are.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

// Connects to the data source database with the process-wide configuration
// (ZQConfiguration::init) and leaves it connected.
ZQRC setUpLoggerDatabase(const ZQSTRING& database, const ZQSTRING& qualifier,
                         const ZQSTRING& userId, const ZQSTRING& password);
// The rows alone, on the database whose configuration this process has
// loaded already: those the configuration lacks are stored (each store
// commits).
ZQRC addLoggerConfiguration();
