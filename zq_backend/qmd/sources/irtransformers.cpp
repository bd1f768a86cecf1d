// The transformers in a warehouse target: the built-in programs (jqzdefined
// 1) of program type 4, linked to the target by "UDP_TO_IR" rows, and the
// marks that record their registration and fencing in the target database.
// Each statement runs on both back ends (an INSERT ... SELECT without
// parentheses around the select) with the definition's values bound.
#include <sqlext.h>

#include "InformationResource.h"
#include "controlsql.h"
#include "ircolumns.h"
#include "irmodule.h"
#include "qmdfailure.h"
#include "RelationCollectionBase.h"

namespace {

// Builds the failure that the methods below return when the definition isn't stored; the caller
// passes its own method name, so the message names the entry point and not this helper.
ZQRC notStored(const char* method, const ZQSTRING& name) {
    return qmd::failure(qmd::kNotStored, kIRModule, method, {"InformationResourc", name});
}

// The qualified control tables of the transformer statements.
struct Tables {
    // Filled in order by the constructor, which stops at the first failure and keeps it in rc. The
    // names may be used only after rc has been tested, as the callers below do.
    ZQSTRING relationship, progfunc2, progtype, inforesource;
    ZQRC rc;
    Tables() {
        ZQOdbcConnect& c = qmd::controlConnection();
        rc = qmd::controlTable(c, "relationship", relationship);
        if (rc == 0) rc = qmd::controlTable(c, "progfunc2", progfunc2);
        if (rc == 0) rc = qmd::controlTable(c, "progtype", progtype);
        if (rc == 0) rc = qmd::controlTable(c, "inforesource", inforesource);
    }
    // The programs linked to program type 4.
    ZQSTRING ofTypeFour() const {
        // The outer parentheses belong to the text, so a caller appends it directly after "in".
        // The inner select turns prognum 4 into the ids of its progtype rows, and the outer one
        // finds the programs linked to them.
        return "(select source_rztid from " + relationship +
               " where relation_name='UDP_TO_ProgType' and target_rztid in (select rztid from " + progtype +
               " where prognum=4))";
    }
};

// Runs a statement whose one parameter is the definition's id.
ZQRC runWithId(const ZQSTRING& sql, DIRId& id, bool noRowIsSuccess) {
    // With noRowIsSuccess a statement that touches no row counts as success. Disabling passes
    // true, so removing links that are already gone succeeds; enabling passes false, as linking no
    // program at all is not a success there.
    qmd::Statement s(qmd::controlConnection());
    ZQRC rc = s.prepare(sql);
    if (rc == 0) rc = qmd::bindChars(s, 1, id.getValue(), DIRId::kLength);
    if (rc == 0) rc = noRowIsSuccess ? s.executeIgnoreNDF() : s.execute();
    return rc;
}

}  // namespace

ZQRC InformationResource::enableTransformers() {
    if (!stored) return notStored("InformationResource::enableTransformers", name);
    const Tables t;
    if (t.rc != 0) return t.rc;
    // Noted before the statement runs, so the change is announced even if the statement then
    // fails.
    RelationCollectionBase::noteRowsChanged();
    return runWithId("INSERT INTO " + t.relationship + " (relation_name,source_rztid,target_rztid) " +
                         " select 'UDP_TO_IR',prog.rztid,ir.rztid from " + t.progfunc2 + " prog, " +
                         t.inforesource +
                         " ir where ir.rztid = ? and prog.uniquekey='ProgFunc' and jqzdefined=1 and "
                         "prog.rztid in " + t.ofTypeFour(),
                     id, false);
}

ZQRC InformationResource::disableTransformers() {
    if (!stored) return notStored("InformationResource::disableTransformers", name);
    const Tables t;
    if (t.rc != 0) return t.rc;
    RelationCollectionBase::noteRowsChanged();
    return runWithId("delete from " + t.relationship +
                         " where relation_name = 'UDP_TO_IR' and target_rztid = ? and source_rztid in " +
                         " (select rztid from " + t.progfunc2 +
                         " where uniquekey='ProgFunc' and jqzdefined=1 and rztid in " + t.ofTypeFour() + ")",
                     id, true);
}

// Answers through SQLFetch: the definition's own row is selected on condition that at least one
// program of type 4 is linked to it. One link is enough, and the row is read once however many
// programs are linked.
int InformationResource::isEnabledTransformers(ZQRC& rc) {
    if (!stored) {
        rc = notStored("InformationResource::isEnabledTransformers", name);
        return rc.GetCode();
    }
    const Tables t;
    rc = t.rc;
    if (rc != 0) return 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(ircol::table(),
                     "WHERE rztid = ? and rztid in (select target_rztid from " + t.relationship +
                         " where relation_name='UDP_TO_IR' and source_rztid in  " + t.ofTypeFour() + ")");
    IRKVT2Cols_t cols;
    // The parameter is bound by pointer to this local copy, which stays in scope until the fetch
    // is over.
    DIRId own = id;
    rc = select.addParm(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0, own.getValue(),
                        DIRId::kLength, nullptr);
    if (rc == 0) rc = addIRAttributesSelect(select, cols);
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return 0;
    return SQLFetch(select, cursor, rc);
}

// Sets one mark for the database, not for this definition's row alone: each warehouse row with the
// same host, database name and subtype is updated. Two definitions of database D on host H thus
// change together, though only this object's member follows in memory.
ZQRC InformationResource::markTransformers(const char* method, const char* column, int value,
                                           int& member) {
    if (!stored) return notStored(method, name);
    ZQSTRING table;
    ZQRC rc = qmd::controlTable(qmd::controlConnection(), "inforesource", table);
    if (rc != 0) return rc;
    ZQSTRING subKindText;  // a fixed text, its quotes doubled
    (void)DIRBase::getNameSingleQ(enumTable::enumToStoredString(zqenum::sdbType, subdbType), subKindText);
    qmd::Statement s(qmd::controlConnection());
    // Joined exactly as the statement joins its columns: host H and database D give "H.D" on both
    // sides.
    WideParameter systemDb(hostName + "." + dbName);
    // The column name goes into the text unbound, so it must stay a fixed literal, as in the four
    // callers below. Any nonzero value is written as 1.
    rc = s.prepare("UPDATE " + table + " SET " + column + " = " + (value ? "1" : "0") +
                   " where (hostname||'.'||dbname) = ? and iswarehouse = 1 " + " and subdbtype = '" +
                   subKindText + "'");
    if (rc == 0) rc = systemDb.bind(s, 1, SQL_VARCHAR);
    if (rc == 0) rc = s.execute();
    // member refers to the caller's own field and changes only after the update succeeded, so a
    // failure leaves the object as it was.
    if (rc == 0) member = value;
    return rc;
}

// This method and the three after it differ only in column, value and field; the column and the
// field passed must name the same mark, or the row and the object would drift apart.
ZQRC InformationResource::makeTransRegistered() {
    return markTransformers("InformationResource::makeTransRegistered", "transRegistered", 1, transRegistered);
}

ZQRC InformationResource::makeTransUnregistered() {
    return markTransformers("InformationResource::makeTransUnregistered", "transRegistered", 0, transRegistered);
}

ZQRC InformationResource::makeTransFenced() {
    return markTransformers("InformationResource::makeTransFenced", "transFenced", 1, transFenced);
}

ZQRC InformationResource::makeTransUnfenced() {
    return markTransformers("InformationResource::makeTransUnfenced", "transFenced", 0, transFenced);
}
