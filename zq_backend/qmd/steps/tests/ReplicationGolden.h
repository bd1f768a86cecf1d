// The hand-worked texts of the golden replication step (replicationtesting.h):
// a staging-table step that is not complete, condensed, registered as the
// internal staging table of S.SRC and with unit-of-work columns; maps
// S.SRC.A to X (a primary-key column), the before image of S.SRC.B to Y and
// the literal 'lit' to Z; one where condition S.SRC.A = 'k'.
#pragma once

namespace golden {

// The server keeps its full name while the alias has the first eight characters: SOURCEDB12
// becomes SOURCEDB, and TGTDB stays as it is. Neighbouring literals are joined without a
// separator, so the blanks at the ends of the pieces belong to the text. The set starts with
// ACTIVATE 0, and kActivate raises it later.
inline constexpr const char* kSet =
    "INSERT INTO JVB.JQZSNAP_SUBS_SET (APPLY_QUAL, SET_NAME, WHOS_ON_FIRST, ACTIVATE, SOURCE_SERVER, "
    "SOURCE_ALIAS, TARGET_SERVER, TARGET_ALIAS, STATUS, LASTRUN, REFRESH_TIMING, SLEEP_MINUTES, EVENT_NAME, "
    "LASTSUCCESS, SYNCHPOINT, SYNCHTIME, MAX_SYNCH_MINUTES, AUX_STMTS, ARCH_LEVEL) VALUES ('AQ1', 'SET1', 'S', "
    "0, 'SOURCEDB12', 'SOURCEDB', 'TGTDB', 'TGTDB', 0, CURRENT TIMESTAMP, 'E', NULL, 'EV1', CURRENT TIMESTAMP, "
    "NULL, NULL, 30, 0, '0201');";

// The condition stands inside a quoted SQL value, so its own quotes are doubled: S.SRC.A='k'
// becomes S.SRC.A=''k''. The blank before the closing quote is part of the clause that
// getJRxWhereClause gives.
inline constexpr const char* kMember =
    "INSERT INTO JVB.JQZSNAP_SUBS_MEMBR (APPLY_QUAL, SET_NAME, WHOS_ON_FIRST, SOURCE_OWNER, SOURCE_TABLE, "
    "SOURCE_VIEW_QUAL, TARGET_OWNER, TARGET_TABLE, TARGET_CONDENSED, TARGET_COMPLETE, TARGET_STRUCTURE, "
    "PREDICATES) VALUES ('AQ1', 'SET1', 'S', 'S', 'SRC', 0, 'T', 'TGT', 'Y', 'N', 3, 'S.SRC.A=''k'' ');";

// The name EV1 ties this row to the EVENT_NAME of the set in kSet.
inline constexpr const char* kEvent =
    "INSERT INTO JVB.JQZSNAP_SUBS_EVENT (EVENT_NAME, EVENT_TIME, END_OF_PERIOD) VALUES ('EV1', CURRENT "
    "TIMESTAMP, NULL);";

// This is a macro because the compiler joins only literals, not constants such as kSet. Each use
// goes on with the column type, name, key flag, number and expression, and closes the statement
// itself.
#define GOLDEN_COLS                                                                                            \
    "INSERT INTO JVB.JQZSNAP_SUBS_COLS (APPLY_QUAL, SET_NAME, WHOS_ON_FIRST, TARGET_OWNER, TARGET_TABLE, "     \
    "COL_TYPE, TARGET_NAME, IS_KEY, COLNO, EXPRESSION) VALUES ('AQ1', 'SET1', 'S', 'T', 'TGT', "

// Three mapped columns come first and the five unit-of-work columns follow, numbered on from 1 to
// 8 without a gap. The before image takes the prefix, so B is read as BI_B. The literal keeps its
// own quotes, doubled inside the outer pair: 'lit' becomes '''lit'''. Only X is a key.
inline constexpr const char* kColumns =
    GOLDEN_COLS "'A', 'X', 'Y', 1, 'A');" GOLDEN_COLS "'B', 'Y', 'N', 2, 'BI_B');" GOLDEN_COLS
    "'C', 'Z', 'N', 3, '''lit''');" GOLDEN_COLS "'A', 'JQZSNAP_UOWID', 'N', 4, 'JQZSNAP_UOWID');" GOLDEN_COLS
    "'A', 'JQZSNAP_AUTHTKN', 'N', 5, 'JQZSNAP_AUTHTKN');" GOLDEN_COLS
    "'A', 'JQZSNAP_AUTHID', 'N', 6, 'JQZSNAP_AUTHID');" GOLDEN_COLS
    "'A', 'JQZSNAP_REJ_CODE', 'N', 7, 'JQZSNAP_REJ_CODE');" GOLDEN_COLS
    "'A', 'JQZSNAP_APPLY_QUAL', 'N', 8, 'JQZSNAP_APPLY_QUAL');";
#undef GOLDEN_COLS

inline constexpr const char* kCheckApplyQual = "SELECT SET_NAME FROM JVB.JQZSNAP_SUBS_SET WHERE APPLY_QUAL = 'AQ1';";
inline constexpr const char* kCheckEvent = "SELECT * FROM JVB.JQZSNAP_SUBS_EVENT WHERE EVENT_NAME = 'EV1';";

// The control server appears twice, as CTLSRV01X and with its alias cut to CTLSRV01. The structure
// 3 must agree with the one in kMember.
inline constexpr const char* kPruneControl =
    "INSERT INTO JVB.JQZSNAP_PRUNCNTL (TARGET_SERVER, TARGET_OWNER, TARGET_TABLE, SYNCHTIME, SYNCHPOINT, "
    "SOURCE_OWNER, SOURCE_TABLE, SOURCE_VIEW_QUAL, APPLY_QUAL, SET_NAME, CNTL_SERVER, TARGET_STRUCTURE, "
    "CNTL_ALIAS) VALUES ('TGTDB', 'T', 'TGT', NULL, NULL, 'S', 'SRC', 0, 'AQ1', 'SET1', 'CTLSRV01X', 3, "
    "'CTLSRV01');";

// The row is found by the source table and its change table together, and the target T.TGT is
// entered in it.
inline constexpr const char* kRegisterInternal =
    "UPDATE JVB.JQZSNAP_REGISTER SET CCD_OWNER = 'T', CCD_TABLE = 'TGT', CCD_CONDENSED = 'Y', CCD_COMPLETE = "
    "'N', CCD_OLD_SYNCHPOINT = NULL WHERE SOURCE_OWNER = 'S' AND SOURCE_TABLE = 'SRC' AND CD_OWNER = 'S' AND "
    "CD_TABLE = 'CD_SRC';";

// This text and the next differ only in the operator, != here and <> there. They mean the same,
// but the texts are compared character by character.
inline constexpr const char* kCheckActiveWindows =
    "SELECT * FROM JVB.JQZSNAP_SUBS_SET WHERE APPLY_QUAL = 'AQ1' AND SET_NAME = 'SET1' AND ACTIVATE != 0;";
inline constexpr const char* kCheckActiveTrulind =
    "SELECT * FROM JVB.JQZSNAP_SUBS_SET WHERE APPLY_QUAL = 'AQ1' AND SET_NAME = 'SET1' AND ACTIVATE <> 0;";

// The event row has no qualifier or set name, so it is deleted by its event name. The pruning rows
// and the registration are not touched here and have their own texts below.
inline constexpr const char* kDeleteRows =
    "DELETE FROM JVB.JQZSNAP_SUBS_SET WHERE APPLY_QUAL = 'AQ1' AND SET_NAME = 'SET1';"
    "DELETE FROM JVB.JQZSNAP_SUBS_MEMBR WHERE APPLY_QUAL = 'AQ1' AND SET_NAME = 'SET1';"
    "DELETE FROM JVB.JQZSNAP_SUBS_COLS WHERE APPLY_QUAL = 'AQ1' AND SET_NAME = 'SET1';"
    "DELETE FROM JVB.JQZSNAP_SUBS_EVENT WHERE EVENT_NAME = 'EV1';"
    "DELETE FROM JVB.JQZSNAP_APPLYTRAIL WHERE APPLY_QUAL = 'AQ1' AND SET_NAME = 'SET1';";
// This undoes kRegisterInternal: the same WHERE finds the row, and the same five columns go back
// to NULL.
inline constexpr const char* kUnregisterInternal =
    "UPDATE JVB.JQZSNAP_REGISTER SET CCD_OWNER = NULL, CCD_TABLE = NULL, CCD_CONDENSED = NULL, CCD_COMPLETE = "
    "NULL, CCD_OLD_SYNCHPOINT = NULL WHERE SOURCE_OWNER = 'S' AND SOURCE_TABLE = 'SRC' AND CD_OWNER = 'S' AND "
    "CD_TABLE = 'CD_SRC';";

inline constexpr const char* kDeletePruneControl =
    "DELETE FROM JVB.JQZSNAP_PRUNCNTL WHERE APPLY_QUAL = 'AQ1' AND SET_NAME = 'SET1';";
inline constexpr const char* kDeletePruneSet =
    "DELETE FROM JVB.JQZSNAP_PRUNE_SET WHERE APPLY_QUAL = 'AQ1' AND SET_NAME = 'SET1';";

// The order matters: the old trail rows go first, so that kRunQuery, which looks for the same
// qualifier and set, can't pick up the result of an earlier run once the set is active.
inline constexpr const char* kActivate =
    "DELETE FROM JVB.JQZSNAP_APPLYTRAIL WHERE APPLY_QUAL = 'AQ1' AND SET_NAME = 'SET1';"
    "UPDATE JVB.JQZSNAP_SUBS_EVENT SET EVENT_TIME = CURRENT TIMESTAMP WHERE EVENT_NAME = 'EV1';"
    "UPDATE JVB.JQZSNAP_SUBS_SET SET ACTIVATE = 2 WHERE APPLY_QUAL = 'AQ1' AND SET_NAME = 'SET1';";

// Ascending order puts a row with status -1 ahead of one with 0, so the first row read is the -1
// row if there is one.
inline constexpr const char* kRunQuery =
    "SELECT SET_INSERTED, SET_DELETED, SET_UPDATED, STATUS, SQLSTATE, SQLCODE, SQLERRM, APPERRM FROM "
    "JVB.JQZSNAP_APPLYTRAIL WHERE APPLY_QUAL = 'AQ1' AND SET_NAME = 'SET1' AND (STATUS = 0 OR STATUS = -1) "
    "ORDER BY STATUS ASC;";

// The entries for the source, target and control server use the full server names and not the
// eight-character aliases.
inline constexpr const char* kPasswordText =
    "AQ1.PWD;SERVER=SOURCEDB12 USER=srcuser PWD=srcpw;SERVER=TGTDB USER=tgtuser PWD=tgtpw;"
    "SERVER=CTLSRV01X USER=ctluser PWD=pw-Secret9;";

}  // namespace golden
