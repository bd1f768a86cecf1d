// The control database and service parameters that the server needs, for
// an installation that the set-up program has not prepared (the tests'
// ServerHarness): the metadata schema with its indexes, the
// server's configuration rows with their defaults, and the registry's
// service parameters of its service form. Rows, tables and indexes that
// exist already are kept as they are. The common control tables and the
// logger's rows come first (loggersetup.h).
//
// The rows: TRACELVL 0 of QMD, ZQOdbc, RTK and Agent (short name "D"), and
// of RTK KERNELSERVICENAME "zqkernel", DAEMONSERVICENAME "zqd", AGENTMODULE
// (the agent program the server starts for a local agent), AGENTSTARTSTOPTO
// 30000, KERNELHOSTNAME the local host name, INITSCHEDULEMODE "MANUAL".
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

// On the database whose configuration this process has loaded with manual
// commit (ZQConfiguration::init): the schema when it is missing, then the
// rows that the configuration lacks. Commits what it wrote.
ZQRC setUpServerDatabase(const ZQSTRING& prefix, const ZQSTRING& agentModule);
// The service parameters that the server's service form reads (ZQIniFile).
ZQRC writeServiceParameters(const ZQSTRING& database, const ZQSTRING& qualifier, const ZQSTRING& userId,
                            const ZQSTRING& password);
