// The scripts of a replication step's create, delete and activate
// subscription commands: built from the step's definition for a server at
// level "0201", the texts stored among its parameters for any other level.
#include "AgentSite.h"
#include "BusinessView.h"
#include "bvreplication.h"

using bvrepl::literal;
using bvrepl::quoted;

namespace {

// The rows of the set: "APPLY_QUAL = 'q' AND SET_NAME = 's'".
ZQSTRING ofTheSet(BusinessView& step) {
    // The text carries neither WHERE nor a closing semicolon, so callers can extend it:
    // getCheckJRSubscriptionSQL appends a test of ACTIVATE, getRunJRSubscriptionSQL a test of
    // STATUS and an ORDER BY.
    return "APPLY_QUAL = " + literal(step.getJRApplyQual()) + " AND SET_NAME = " +
           literal(step.getJRSubscriptionSetName());
}

// The table name enters the statement as it stands, so pass fixed names. The closing semicolon is
// what lets callers join several deletes into one script.
ZQSTRING deleteOfTheSet(const char* table, BusinessView& step) {
    return "DELETE FROM " + ZQSTRING(table) + " WHERE " + ofTheSet(step) + ";";
}

}  // namespace

// Matches on the apply qualifier alone, so sets of other names under the same qualifier are found
// too.
ZQSTRING BusinessView::getCheckJRApplyQualSQL() {
    return "SELECT SET_NAME FROM JVB.JQZSNAP_SUBS_SET WHERE APPLY_QUAL = " + literal(getJRApplyQual()) + ";";
}

ZQSTRING BusinessView::getCheckJREventNameSQL() {
    return "SELECT * FROM JVB.JQZSNAP_SUBS_EVENT WHERE EVENT_NAME = " + literal(getJREventName()) + ";";
}

// Each part ends up in one script, in the order set, member, event, columns.
// getDeleteJRSubscriptionSQL must cover the same four tables.
ZQSTRING BusinessView::getCreateJRSubscriptionSQL() {
    return getCreateJRSubsSetSQL() + getCreateJRSubsMemberSQL() + getCreateJRSubsEventSQL() + getCreateJRSubsColsSQL();
}

ZQSTRING BusinessView::getCreateJRControlSubscriptionSQL() {
    // For any other level the stored text is the whole script: the two check queries are not put
    // before it.
    if (!bvrepl::isLevel0201(getControlServerArchLevel())) return getControlServerCreateSubSQLV8();
    return getCheckJRApplyQualSQL() + getCheckJREventNameSQL() + getCreateJRSubscriptionSQL();
}

ZQSTRING BusinessView::getCreateJRSourceSubscriptionSQL() {
    // The source server's own level decides here, so one step can use built statements on one
    // server and stored text on the other.
    if (!bvrepl::isLevel0201(getSourceServerArchLevel())) return getSourceServerCreateSubSQLV8();
    return getCreateJRPruneControlSQL() + getCreateJRRegisterTableSQL();
}

ZQSTRING BusinessView::getCheckJRSubscriptionSQL() {
    // "<>" for an agent on Trulind; "!=" for any other, and without a site.
    ZQRC rc;
    AgentSite* site = getAgentSite(rc);
    // The site pointer is tested before it is used. The blanks around the operator belong to the
    // statement, giving for instance "ACTIVATE <> 0;".
    const char* notEqual = site && rc == 0 && site->getSiteOS() == OS_TRULIND ? " <> " : " != ";
    return "SELECT * FROM JVB.JQZSNAP_SUBS_SET WHERE " + ofTheSet(*this) + " AND ACTIVATE" + notEqual + "0;";
}

ZQSTRING BusinessView::getDeleteJRSubscriptionSQL() {
    // The event row is deleted by event name, not by set, so a row of that name goes whichever set
    // uses it.
    ZQSTRING sql = deleteOfTheSet("JVB.JQZSNAP_SUBS_SET", *this) + deleteOfTheSet("JVB.JQZSNAP_SUBS_MEMBR", *this) +
                   deleteOfTheSet("JVB.JQZSNAP_SUBS_COLS", *this) +
                   "DELETE FROM JVB.JQZSNAP_SUBS_EVENT WHERE EVENT_NAME = " + literal(getJREventName()) + ";" +
                   deleteOfTheSet("JVB.JQZSNAP_APPLYTRAIL", *this);
    if (getJRxTargetTableType() != bvrepl::kStagingTable) return sql;
    // Completeness picks at most one clean-up of the register. With 1, a table registered as
    // external source has a row of its own, which is deleted.
    const int complete = getJRxCCDComplete();
    if (complete == 1 && getJRxRegisterAsExternalSource() == 1)
        sql += "DELETE FROM JVB.JQZSNAP_REGISTER WHERE SOURCE_OWNER = " + literal(getJRxTargetTableSchema()) +
               " AND SOURCE_TABLE = " + quoted(getJRxTargetTableName()) + ";";
    // With 0, the row belongs to the source table and must stay, so its CCD columns are set to
    // NULL instead.
    if (complete == 0 && getJRxRegisterAsInternalCCD() == 1)
        sql += "UPDATE JVB.JQZSNAP_REGISTER SET CCD_OWNER = NULL, CCD_TABLE = NULL, CCD_CONDENSED = NULL, "
               "CCD_COMPLETE = NULL, CCD_OLD_SYNCHPOINT = NULL WHERE SOURCE_OWNER = " +
               literal(getJRxSourceTableSchema()) + " AND SOURCE_TABLE = " + quoted(getJRxSourceTableName()) +
               " AND CD_OWNER = " + literal(getJRxCDTableSchema()) + " AND CD_TABLE = " + quoted(getJRxCDTableName()) +
               ";";
    return sql;
}

ZQSTRING BusinessView::getDeleteJRControlSubscriptionSQL() {
    if (bvrepl::isLevel0201(getControlServerArchLevel())) return getCheckJRSubscriptionSQL() + getDeleteJRSubscriptionSQL();
    const ZQSTRING stored = getControlServerDeleteSubSQLV8();
    // A stored text that does not delete the column rows is not a whole
    // deletion: the statements of level "0201" are used instead.
    if (stored.empty() || !stored.contains(u"JQZSNAP_SUBS_COLS", RWWString::ignoreCase))
        return getDeleteJRSubscriptionSQL();
    return stored;
}

ZQSTRING BusinessView::getDeleteJRSourceSubscriptionSQL() {
    if (bvrepl::isLevel0201(getSourceServerArchLevel())) return deleteOfTheSet("JVB.JQZSNAP_PRUNCNTL", *this);
    const ZQSTRING stored = getSourceServerDeleteSubSQLV8();
    // Unlike on the control server, any stored text that is not empty is taken without a look at
    // its content.
    if (stored.empty())
        return deleteOfTheSet("JVB.JQZSNAP_PRUNCNTL", *this) + deleteOfTheSet("JVB.JQZSNAP_PRUNE_SET", *this);
    return stored;
}

ZQSTRING BusinessView::getActivateJRSubscriptionSQL() {
    // Clearing the trail first means getRunJRSubscriptionSQL does not pick up rows of earlier
    // runs. ACTIVATE goes from the 0 of the insert to 2, which getCheckJRSubscriptionSQL then
    // finds.
    return deleteOfTheSet("JVB.JQZSNAP_APPLYTRAIL", *this) +
           "UPDATE JVB.JQZSNAP_SUBS_EVENT SET EVENT_TIME = CURRENT TIMESTAMP WHERE EVENT_NAME = " +
           literal(getJREventName()) + ";" + "UPDATE JVB.JQZSNAP_SUBS_SET SET ACTIVATE = 2 WHERE " + ofTheSet(*this) + ";";
}

ZQSTRING BusinessView::getRunJRSubscriptionSQL() {
    // Ascending order puts a row with status -1 before one with status 0, so a reader of the first
    // row sees -1 if there is one.
    return "SELECT SET_INSERTED, SET_DELETED, SET_UPDATED, STATUS, SQLSTATE, SQLCODE, SQLERRM, APPERRM "
           "FROM JVB.JQZSNAP_APPLYTRAIL WHERE " +
           ofTheSet(*this) + " AND (STATUS = 0 OR STATUS = -1) ORDER BY STATUS ASC;";
}
