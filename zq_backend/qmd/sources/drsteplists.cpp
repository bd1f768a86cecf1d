// The table lists of steps, processes and hosts. The plain ones go through
// the list machinery of drlists.cpp and read on with listNext; the list of
// a step's source tables with their link counts has its own statement and
// read-on, since its rows carry the count first.
#include <sqlext.h>

#include "BusinessView.h"
#include "DataResource.h"
#include "SqlDialect.h"
#include "ZQConfiguration.h"
#include "ZQUser.h"
#include "controlsql.h"
#include "drlistquery.h"
#include "drlistrow.h"
#include "drmodule.h"
#include "qmdfailure.h"

ZQRC DataResource::listFirstByBVSourceTables(BusinessView* inputBV) {
    return openList({.label = "listFirstByBVSourceTables",
                     .where = " where rztid in " + drlist::targetsOf("BV_TO_Input_DR"),
                     .ids = {inputBV->getDIRId()}});
}

ZQRC DataResource::listFirstHiddenBV(BusinessView* bv) {
    return openList({.label = "listFirstHiddenBV",
                     .where = " where rztid in " + drlist::targetsOf("BV_TO_Hidden_DR"),
                     .ids = {bv->getDIRId()}});
}

ZQRC DataResource::listFirstByProcess(DIRId& id) {
    return openList({.label = "DataResource::listFirstByProcess",
                     .where = "where rztid in " + drlist::targetsOf("Process_TO_DR"),
                     .ids = {id}});
}

ZQRC DataResource::listFirstBySchemaDatabase(const ZQSTRING& schema, InformationResource* ir) {
    return openList({.label = "DataResource::listFirstBySchemaDatabase",
                     .where = " where largeschemaname = ? and rztid in (select target_rztid from " +
                              drlist::relationship() +
                              " where relation_name='IR_TO_DR_Rel' and source_rztid in (select rztid from " +
                              ZQConfiguration::getPrefix() + ".inforesource where dbname = ? and hostname = ?))",
                     .texts = {schema, ir->getDbName(), ir->getHostName()}});
}

ZQRC DataResource::listFirstByHostnameDatabase(const ZQSTRING& hostnameDbname) {
    constexpr const char* kMethod = "DataResource::listFirstByHostnameDatabase";
    const ZQUser* user = ZQUser::getLoggedOnUser();
    if (!user) return qmd::failure(qmd::kNoLoggedOnUser, kDRModule, kMethod);
    const ZQSTRING rel = drlist::relationship();
    return openList({.label = kMethod,
                     .where = " where rztid in (select target_rztid from " + rel +
                              " where relation_name='IR_TO_DR_Rel' and source_rztid in (select rztid from " +
                              ZQConfiguration::getPrefix() +
                              ".inforesource where (hostname||'.'||dbname) = ? and iswarehouse = 1 and rztid in "
                              "(select distinct source_rztid from " + rel +
                              " where relation_name='IR_TO_SecGrTar_Rel' and target_rztid in (select "
                              "target_rztid from " + rel +
                              " where relation_name='User_TO_SecGr_Rel' and source_rztid= ?)))) "
                              "ORDER BY LARGESCHEMANAME,LARGETABLENAME ",
                     .texts = {hostnameDbname},
                     .ids = {user->getDIRId()}});
}

ZQRC DataResource::listFirstByDataImport(const ZQSTRING& irname) {
    return openList({.label = "DataResource::listFirstByDataImport",
                     .where = " where dataimportflag=1 AND irname = ? ",
                     .texts = {irname}});
}

namespace {

constexpr const char* kMultiFirst = "DataResource::listFirstByBVSourceMultiLinkTables";
constexpr const char* kMultiNext = "DataResource::listNextByBVSourceMultiLinkTables";

// The statement of the multi-link list over the columns given: the step's
// source tables with correlations in the step, counted, and the others
// with 1 (UNION's legs bare: one back end refuses parentheses around them).
ZQSTRING multiLinkStatement(const ZQSTRING& columns) {
    const ZQSTRING prefix = ZQConfiguration::getPrefix();
    const ZQSTRING rel = drlist::relationship();
    const ZQSTRING tables = prefix + ".dataresource";
    const ZQSTRING stepAliases = "(select target_rztid from " + rel +
                                 " where relation_name='BV_TO_Correlation' and source_rztid=?)";
    return "SELECT count(source_rztid), " + columns + " FROM " + tables + ", " + rel +
           " where relation_name='DR_TO_Correlation' and target_rztid in " + stepAliases +
           " and source_rztid in (select target_rztid from " + rel +
           " where relation_name='BV_TO_Input_DR' and source_rztid =?) and source_rztid =rztid GROUP BY " +
           columns + " UNION select 1, " + columns + " FROM " + tables +
           " where rztid in (select target_rztid from " + rel +
           " where relation_name='BV_TO_Input_DR' and source_rztid=? and target_rztid not in (select "
           "source_rztid from " + rel + " where relation_name='DR_TO_Correlation' and target_rztid in " +
           stepAliases + "))";
}

// The multi-link statement over the columns of `own`. Its text depends
// only on the dialect's kind (how it quotes the column names) and the
// schema prefix, so each thread keeps the one it built last: token
// substitution asks for it once per step of every run.
ZQRC multiLinkText(const SqlDialect& dialect, const DIRSelect& own, ZQSTRING& text) {
    struct Kept {
        SqlDialect::Kind kind{};
        ZQSTRING prefix;
        ZQSTRING text;
    };
    static thread_local Kept kept;
    const ZQSTRING prefix = ZQConfiguration::getPrefix();
    if (!kept.text.empty() && kept.kind == dialect.kind() && kept.prefix == prefix) {
        text = kept.text;
        return ZQRC();
    }
    ZQSTRING columns = "rztid, updated_by, update_ts, name, short_description";
    for (const DIRSelectCol& c : own.columns) {
        ZQSTRING checked;
        if (ZQRC rc = dialect.identifier(c.colName, checked); rc != 0) return rc;
        columns += ", " + checked;
    }
    kept = {dialect.kind(), prefix, multiLinkStatement(columns)};
    text = kept.text;
    return ZQRC();
}

}  // namespace

ZQRC DataResource::listFirstByBVSourceMultiLinkTables(BusinessView* inputBV) {
    if (!inputBV) return qmd::failure(qmd::kNotStored, kDRModule, kMultiFirst);
    if (!rowBuffer) rowBuffer = std::make_unique<DRListRow>();
    // The count, then the five common and the 50 own columns, whose
    // bindings a select records.
    DIRSelect own(drcol::table(), ZQSTRING());
    ZQRC rc = addDRAttributesSelect(own, rowBuffer->columns);
    if (rc != 0) {
        endList();
        return rc.AddComment(kMultiFirst);
    }
    ZQSTRING text;
    if (rc = multiLinkText(qmd::controlConnection().dialect(), own, text); rc != 0) {
        endList();
        return rc;
    }
    const DIRId step = inputBV->getDIRId();
    DRListRow& b = *rowBuffer;
    rc = list.openStatement(
        text, {step, step, step, step},
        [&](ZQOdbcCursor& cursor) {
            ZQRC bound = cursor.bindCol(1, SQL_C_SHORT, &b.linkCount, 0, &b.linkCountInd);
            if (bound == 0) bound = bindCommonRow(cursor, b.common, 2);
            unsigned number = 7;
            for (const DIRSelectCol& c : own.columns) {
                if (bound != 0) break;
                bound = cursor.bindCol(number++, c.fCType, c.rgbValue, c.cbValueMax, c.pcbValue);
            }
            return bound;
        },
        &b.common);
    if (rc != 0) return rc;
    return fetchMultiLink(kMultiFirst, true);
}

ZQRC DataResource::listNextByBVSourceMultiLinkTables() {
    if (ZQRC rc = list.checkOpen(kDRModule, kMultiNext); rc != 0) return rc;
    resetForNextRow();
    return fetchMultiLink(kMultiNext, false);
}

ZQRC DataResource::fetchMultiLink(const char* endMethod, bool endTokens) {
    ZQRC rc = fetchListed(endMethod, endTokens);
    if (rc == 0 && rowBuffer->linkCountInd != SQL_NULL_DATA) sourceLinkCount = rowBuffer->linkCount;
    return rc;
}
