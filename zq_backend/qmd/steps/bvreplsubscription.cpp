// The subscription of a replication step on its control server: the
// statements that insert its set, member, event and column rows.
#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "KeyMap.h"
#include "Map.h"
#include "bvreplication.h"
#include "qmdtrace.h"
#include "trace.h"

using bvrepl::literal;
using bvrepl::quoted;

namespace {

// The unit-of-work columns of a staging table, in their order.
constexpr const char* kUnitOfWorkColumns[] = {"JQZSNAP_UOWID", "JQZSNAP_AUTHTKN", "JQZSNAP_AUTHID",
                                             "JQZSNAP_REJ_CODE", "JQZSNAP_APPLY_QUAL"};
// A bit mask for the flags of a map's input column: flags 3 give 3 & 1 = 1, a before image, while
// flags 2 give 0.
constexpr std::uint32_t kBeforeImage = 1;

// The expression goes into the row unchanged, so the caller must pass finished SQL text. The
// target name is put in quotes here, and both callers double it beforehand.
ZQSTRING columnRow(const ZQSTRING& applyQual, const ZQSTRING& setName, const ZQSTRING& targetSchema,
                   const ZQSTRING& targetTable, const ZQSTRING& colType, const ZQSTRING& targetName,
                   const ZQSTRING& isKey, long colNo, const ZQSTRING& expression) {
    // Columns and values pair up by position, so a change to one list needs the same change in the
    // other.
    return bvrepl::insert("JVB.JQZSNAP_SUBS_COLS",
                          {"APPLY_QUAL", "SET_NAME", "WHOS_ON_FIRST", "TARGET_OWNER", "TARGET_TABLE", "COL_TYPE",
                           "TARGET_NAME", "IS_KEY", "COLNO", "EXPRESSION"},
                          {literal(applyQual), literal(setName), literal("S"), literal(targetSchema),
                           quoted(targetTable), literal(colType), quoted(targetName), literal(isKey),
                           ZQSTRING::number(colNo), expression});
}

}  // namespace

ZQSTRING BusinessView::getCreateJRSubsSetSQL() {
    const ZQSTRING source = getJRSourceServerName();
    const ZQSTRING target = getJRTargetServerName();
    // Texts pass through literal, while numbers, NULL and CURRENT TIMESTAMP go in bare, since in
    // quotes they would be strings. The set starts with ACTIVATE 0 and stays out of
    // getCheckJRSubscriptionSQL's result until activation. EVENT_NAME must equal the name in the
    // event row, because activation finds that row by it.
    return bvrepl::insert(
        "JVB.JQZSNAP_SUBS_SET",
        {"APPLY_QUAL", "SET_NAME", "WHOS_ON_FIRST", "ACTIVATE", "SOURCE_SERVER", "SOURCE_ALIAS", "TARGET_SERVER",
         "TARGET_ALIAS", "STATUS", "LASTRUN", "REFRESH_TIMING", "SLEEP_MINUTES", "EVENT_NAME", "LASTSUCCESS",
         "SYNCHPOINT", "SYNCHTIME", "MAX_SYNCH_MINUTES", "AUX_STMTS", "ARCH_LEVEL"},
        {literal(getJRApplyQual()), literal(getJRSubscriptionSetName()), literal("S"), "0", literal(source),
         literal(bvrepl::alias(source)), literal(target), literal(bvrepl::alias(target)), "0", "CURRENT TIMESTAMP",
         literal("E"), "NULL", literal(getJREventName()), "CURRENT TIMESTAMP", "NULL", "NULL",
         ZQSTRING::number(getJRBlockingFactor()), "0", literal("0201")});
}

ZQSTRING BusinessView::getCreateJRSubsMemberSQL() {
    const ZQSTRING where = getJRxWhereClause();
    // A clause of a single blank counts as no clause, and PREDICATES then becomes NULL rather than
    // a quoted blank.
    const bool none = where.empty() || where == ZQSTRING(" ");
    // The source view qualifier and the target structure are inserted without quotes, so their
    // _Text getters must return text that can stand as an SQL value.
    return bvrepl::insert(
        "JVB.JQZSNAP_SUBS_MEMBR",
        {"APPLY_QUAL", "SET_NAME", "WHOS_ON_FIRST", "SOURCE_OWNER", "SOURCE_TABLE", "SOURCE_VIEW_QUAL",
         "TARGET_OWNER", "TARGET_TABLE", "TARGET_CONDENSED", "TARGET_COMPLETE", "TARGET_STRUCTURE", "PREDICATES"},
        {literal(getJRApplyQual()), literal(getJRSubscriptionSetName()), literal("S"),
         literal(getJRxSourceTableSchema()), quoted(getJRxSourceTableName()), getJRxSourceViewQual_Text(),
         literal(getJRxTargetTableSchema()), quoted(getJRxTargetTableName()), literal(getJRxTargetCondensed_Text()),
         literal(getJRxTargetComplete_Text()), getJRxTargetTableType_Text(), none ? ZQSTRING("NULL") : quoted(where)});
}

// The event time set here is the time of creation; getActivateJRSubscriptionSQL later moves it to
// the time of activation.
ZQSTRING BusinessView::getCreateJRSubsEventSQL() {
    return bvrepl::insert("JVB.JQZSNAP_SUBS_EVENT", {"EVENT_NAME", "EVENT_TIME", "END_OF_PERIOD"},
                          {literal(getJREventName()), "CURRENT TIMESTAMP", "NULL"});
}

// Builds one insert per mapped output column, then those of the unit-of-work columns if they
// apply. One counter numbers them all: three maps take COLNO 1 to 3, and the five unit-of-work
// columns follow as 4 to 8.
ZQSTRING BusinessView::getCreateJRSubsColsSQL() {
    const ZQSTRING applyQual = getJRApplyQual();
    const ZQSTRING setName = getJRSubscriptionSetName();
    const ZQSTRING targetSchema = getJRxTargetTableSchema();
    const ZQSTRING targetTable = getJRxTargetTableName();
    ZQSTRING result;
    long colNo = 1;
    Map map;
    Attribute input;
    Attribute output;
    for (ZQRC rc = map.listFirstSeqOrderInfo(this, input, output); rc == 0;
         rc = map.listNextSeqOrderInfo(this, input, output)) {
        // "C" stands for a map that is not a plain attribute map; the branch below replaces it
        // with "A" or "B".
        ZQSTRING colType = "C";
        ZQSTRING expression;
        if (map.getTypeOfMap() == Map::AttributeMap) {
            const bool beforeImage = (map.getAttr1Flags() & kBeforeImage) != 0;
            colType = beforeImage ? "B" : "A";
            ZQSTRING prefix;
            // The prefix comes from the step's first input table, whichever table the mapped
            // column belongs to. Without such a table, or when reading it fails, the prefix stays
            // empty and the bare column name is used.
            if (beforeImage) {
                ZQRC sourceRc;
                DataResource* first = rel->inputs.getFirst(sourceRc);
                if (first && sourceRc == 0) prefix = bvrepl::doubled(first->getBeforeImgPrefix());
            }
            // Prefix and name are each doubled before they are joined, and the quotes go round the
            // whole: prefix X and column QTY give one quoted XQTY.
            expression = quoted(prefix + removeDelimiters(input.getName()));
        } else {
            ZQRC textRc;
            expression = literal(map.getExpression(textRc));
        }
        // A column counts as key when at least one primary key pair refers to it. A missing list
        // gives "N".
        ZQRC keyRc;
        RelationCollection<KeyMap>* keys = output.getPrimaryKeyMapList();
        const bool isKey = keys && keys->entries(keyRc) > 0;
        result += columnRow(applyQual, setName, targetSchema, targetTable, colType, removeDelimiters(output.getName()),
                            isKey ? "Y" : "N", colNo++, expression);
    }
    // The three conditions must hold together: a staging table with completeness 0 for which the
    // unit-of-work columns are requested.
    if (getJRxTargetTableType() == bvrepl::kStagingTable && getJRxCCDComplete() == 0 &&
        getJRxCreateUOWColumns() == 1) {
        // Each of these columns is its own source, so the same name serves as target name and as
        // expression, and none is part of the key.
        for (const char* column : kUnitOfWorkColumns)
            result += columnRow(applyQual, setName, targetSchema, targetTable, "A", bvrepl::doubled(column), "N",
                                colNo++, literal(column));
    }
    return result;
}

// Returns a name ready to be put in quotes, not one to compare or show: the delimiters come off
// first, then the rest is doubled. Doubling first would work on a name that still has its
// delimiters.
ZQSTRING BusinessView::removeDelimiters(const ZQSTRING& value) {
    // The names go to the trace, not to every call's output: a server's
    // standard output is its log.
    const bool traced = getDebugQMD() > 3;
    const ZQSTRING copy = bvrepl::undelimited(value);
    if (traced) traceWrite(("AFTER TRAILING ATTR NAME " + copy).toAscii());
    const ZQSTRING result = bvrepl::doubled(copy);
    if (traced) traceWrite(("NEW ATTR NAME " + result).toAscii());
    return result;
}
