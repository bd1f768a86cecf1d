// The step's rows in the server's edition table (one row per run): the
// target recorded in them, their deletion, the current edition of a step
// and the step that fills a named table, which edition tokens ask for.
#include <sqlext.h>

#include "BusinessView.h"
#include "InformationResource.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "textbinding.h"

ZQRC BusinessView::updateEditionTable(InformationResource* newWarehouseIR) {
    if (!newWarehouseIR)
        return qmd::failure(qmd::kNullObject, kBVModule, "BusinessView::updateEditionTable",
                            {kBVClass, "updateEditionTable"});
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING edition;
    if (ZQRC rc = qmd::controlTable(c, "edition", edition); rc != 0) return rc;
    qmd::Statement statement(c);
    WideParameter dbName(newWarehouseIR->getDbName());
    SQLINTEGER subType = newWarehouseIR->getSubdbType();
    SQLLEN subTypeLength = 0;
    WideParameter definition(newWarehouseIR->getName());
    WideParameter stepName(name);
    ZQRC rc = statement.prepare("UPDATE " + edition + " SET targetirname = ? , targetirtype = ?," +
                                " targetirqmdname = ? where businessview = ? ");
    if (rc == 0) rc = dbName.bind(statement, 1, SQL_VARCHAR);
    if (rc == 0)
        rc = statement.bindParameter(2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &subType, 0,
                                     &subTypeLength);
    if (rc == 0) rc = definition.bind(statement, 3, SQL_VARCHAR);
    if (rc == 0) rc = stepName.bind(statement, 4, SQL_VARCHAR);
    // A step that never ran has no edition row to change.
    if (rc == 0) rc = statement.executeIgnoreNDF();
    return rc;
}

ZQRC BusinessView::deleteEditionTable() {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING edition;
    if (ZQRC rc = qmd::controlTable(c, "edition", edition); rc != 0) return rc;
    qmd::Statement statement(c);
    WideParameter stepName(name);
    ZQRC rc = statement.prepare(" DELETE FROM " + edition + " where businessview = ? ");
    if (rc == 0) rc = stepName.bind(statement, 1, SQL_VARCHAR);
    if (rc == 0) rc = statement.executeIgnoreNDF();
    return rc;
}

std::uint32_t BusinessView::getCurrentEdition(DIRId bvid, ZQRC& rc) {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING edition;
    if ((rc = qmd::controlTable(c, "edition", edition)) != 0) return 0;
    qmd::Statement statement(c);
    SQLINTEGER number = 0;
    SQLLEN indicator = 0;
    // The back ends sort a NULL differently; an edition without a scheduled
    // time is older than any with one on both.
    rc = statement.prepare("SELECT editionnumber,schedulets FROM " + edition +
                           " where businessviewid = ? AND status = 4"
                           " ORDER BY case when schedulets is null then 1 else 0 end, schedulets DESC" +
                           c.dialect().readOnlyClause());
    if (rc == 0) rc = qmd::bindChars(statement, 1, bvid.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.bindCol(1, SQL_C_SLONG, &number, 0, &indicator);
    if (rc != 0) return 0;
    if (statement.fetch(rc) == 1) return indicator == SQL_NULL_DATA ? 0 : static_cast<std::uint32_t>(number);
    // Only the end of the rows means that there is no current edition.
    if (rc == 0) rc = qmd::failure(qmd::kNoEdition, kBVModule, "BusinessView::getCurrentEdition", {name});
    return 0;
}

DIRId BusinessView::getBVId(const ZQSTRING& db_name, const ZQSTRING& target_table_name, ZQRC& rc) {
    DIRId none;
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING relationship, inforesource, dataresource;
    rc = qmd::controlTable(c, "relationship", relationship);
    if (rc == 0) rc = qmd::controlTable(c, "inforesource", inforesource);
    if (rc == 0) rc = qmd::controlTable(c, "dataresource", dataresource);
    if (rc != 0) return none;
    // "schema.table" at its first "."; without one, a table of no schema.
    const std::size_t dot = target_table_name.find(u'.');
    WideParameter database(db_name);
    WideParameter schema(dot == ZQSTRING::npos ? ZQSTRING() : target_table_name.subString(0, dot));
    WideParameter table(dot == ZQSTRING::npos ? target_table_name : ZQSTRING(target_table_name.subString(dot + 1)));
    qmd::Statement statement(c);
    char found[DIRId::kLength + 1] = {};
    SQLLEN indicator = 0;
    // The tables of the database's sources and targets that have the name;
    // the operands of INTERSECT stand bare, as SQLite takes no parentheses
    // around them.
    rc = statement.prepare("SELECT source_rztid from " + relationship +
                           " where relation_name = 'BV_TO_Output_DR' and target_rztid in (select target_rztid from " +
                           relationship + " where relation_name = 'IR_TO_DR_Rel' and source_rztid in (select rztid from " +
                           inforesource + " where dbname=?) INTERSECT select rztid from " + dataresource +
                           " where largeschemaname=? and largetablename=?)" + c.dialect().readOnlyClause());
    if (rc == 0) rc = database.bind(statement, 1, SQL_VARCHAR, 81);
    if (rc == 0) rc = schema.bind(statement, 2, SQL_VARCHAR, 129);
    if (rc == 0) rc = table.bind(statement, 3, SQL_VARCHAR, 256);
    if (rc == 0) rc = statement.bindCol(1, SQL_C_CHAR, found, sizeof found, &indicator);
    if (rc != 0) return none;
    if (statement.fetch(rc) == 1) {
        DIRId step;
        step.setValue(found);
        return step;
    }
    if (rc == 0) rc = qmd::failure(qmd::kNoStepForTable, kBVModule, "BusinessView::getBVId", {name});
    return none;
}
