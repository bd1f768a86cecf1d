// The set-up program's common control tables (the edition, log and
// statistics tables among them) on a test's control database, for the
// tests of what the metadata library writes into them. Link
// zq_controltables.
#pragma once

#include "ControlTables.h"
#include "QmdDatabase.h"

namespace qmdtest {

// Creates (drops) the tables and commits. The configuration table is among
// them: it is made anew, empty (the configuration that the database's set-up
// loaded stays in memory).
inline ZQRC createCommonControlTables(QmdDatabase& db) {
    ZQRC rc = dropCommonTables(db.connection(), db.prefix());
    if (rc == 0) rc = createCommonTables(db.connection(), db.prefix());
    if (rc == 0) rc = db.connection().commit();
    return rc;
}
inline ZQRC dropCommonControlTables(QmdDatabase& db) {
    ZQRC rc = dropCommonTables(db.connection(), db.prefix());
    if (rc == 0) rc = db.connection().commit();
    return rc;
}

}  // namespace qmdtest
