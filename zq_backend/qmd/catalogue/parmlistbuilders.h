// The parameter-list builders of the built-in programs, exported by qmd.
// Each appends the parameters of its program(s), in order, to a list that
// the caller made (normally empty) and owns with the parameters in it: the
// caller deletes every parameter, then the list. Code 0 when all were
// appended; otherwise the failing setter's result (3110 for a message text
// over 80 bytes as a name or 254 as a description), with the parameters
// appended before it left in the list. The tables are in the files named
// after each family (parmlistbuilder.h).
#pragma once

#include "ProgParm.h"
#include "ZQLIST.h"
#include "ZQRC.h"

// Transformers (transformerparms.cpp).
ZQRC populatePeriodParms(ZQLIST<ProgParm*>* list);
ZQRC populateKeyTableParms(ZQLIST<ProgParm*>* list);
ZQRC populateStatisticsParms(ZQLIST<ProgParm*>* list);
ZQRC populateCorrelationParms(ZQLIST<ProgParm*>* list);
ZQRC populateSubtotalParms(ZQLIST<ProgParm*>* list);
ZQRC populateChiSquareParms(ZQLIST<ProgParm*>* list);
ZQRC populateCleanParms(ZQLIST<ProgParm*>* list);  // the earlier clean-data transformer
ZQRC populateNewCleanParms(ZQLIST<ProgParm*>* list);
ZQRC populateAnovaParms(ZQLIST<ProgParm*>* list);
ZQRC populateMovingAverageParms(ZQLIST<ProgParm*>* list);
ZQRC populatePivotParms(ZQLIST<ProgParm*>* list);
ZQRC populateRegressionParms(ZQLIST<ProgParm*>* list);
ZQRC populateInvertDataParms(ZQLIST<ProgParm*>* list);

// OLAP loads, outline updates and calculations (olapparms.cpp).
ZQRC populateEssData1Parms(ZQLIST<ProgParm*>* list);
ZQRC populateEssData2Parms(ZQLIST<ProgParm*>* list);
ZQRC populateEssData3Parms(ZQLIST<ProgParm*>* list);
ZQRC populateEssData4Parms(ZQLIST<ProgParm*>* list);
ZQRC populateEssOtl1Parms(ZQLIST<ProgParm*>* list);
ZQRC populateEssOtl2Parms(ZQLIST<ProgParm*>* list);
ZQRC populateEssCalc1Parms(ZQLIST<ProgParm*>* list);
ZQRC populateEssCalc2Parms(ZQLIST<ProgParm*>* list);

// Replication: base aggregate, change aggregate, point in time and user
// copy share one list; the staging table has its own (replicationparms.cpp).
ZQRC populateBaseAggregateParms(ZQLIST<ProgParm*>* list);
ZQRC populateStagingTableParms(ZQLIST<ProgParm*>* list);

// Publishing and synchronisation of metadata (metadataparms.cpp).
ZQRC populatePublishParms(ZQLIST<ProgParm*>* list);
ZQRC populateSynch1Parms(ZQLIST<ProgParm*>* list);
ZQRC populateSynch2Parms(ZQLIST<ProgParm*>* list);
ZQRC populateSynch3Parms(ZQLIST<ProgParm*>* list);

// Database utilities (databaseutilityparms.cpp).
ZQRC populateZQPLOADR(ZQLIST<ProgParm*>* list);
ZQRC populateZQPLOADI(ZQLIST<ProgParm*>* list);
ZQRC populateZQPLDPR(ZQLIST<ProgParm*>* list);
ZQRC populateZQPEXPT1(ZQLIST<ProgParm*>* list);
ZQRC populateZQPSTATS(ZQLIST<ProgParm*>* list);
ZQRC populateZQPREORG(ZQLIST<ProgParm*>* list);

// Midrange loads (midrangeloadparms.cpp).
ZQRC populateHUVEKLOADRParms(ZQLIST<ProgParm*>* list);
ZQRC populateHUVEKLOADIParms(ZQLIST<ProgParm*>* list);

// The host utility programs' shared list (hostutilityparms.cpp).
ZQRC populateKYLARParms(ZQLIST<ProgParm*>* list);

// File programs (fileparms.cpp).
ZQRC populateZQPRCPY(ZQLIST<ProgParm*>* list);
ZQRC populateZQFTP(ZQLIST<ProgParm*>* list);
ZQRC populateZQPKWB(ZQLIST<ProgParm*>* list);
ZQRC populateZQPEXPT2(ZQLIST<ProgParm*>* list);
ZQRC populateFILEWAIT(ZQLIST<ProgParm*>* list);

// The Quillmarsh database's load and SQL export (quillmarshparms.cpp).
ZQRC populateTMULoadParms(ZQLIST<ProgParm*>* list);
ZQRC populateQXSQLExportParms(ZQLIST<ProgParm*>* list);

// Database scripts, e-mail notification, SAP extract and web-traffic
// polling (scriptparms.cpp).
ZQRC populateXJWScriptParms(ZQLIST<ProgParm*>* list);
ZQRC populateNotificationParms(ZQLIST<ProgParm*>* list);
ZQRC populateSAPParms(ZQLIST<ProgParm*>* list);
ZQRC populateWEBParms(ZQLIST<ProgParm*>* list);
