// The statements a step issues about its target table: CREATE TABLE, its
// unique index and ALTER TABLE (the target's own texts), DROP TABLE, the
// edition clean-up DELETE and the GRANT statements; and the bookkeeping
// after the target was created or altered.
#include <sqlext.h>

#include "AggreFunc.h"
#include "Attribute.h"
#include "ForeignKey.h"
#include "KeyMap.h"
#include "PrimaryKey.h"
#include "TrigFunc.h"
#include "bvsql.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "textbinding.h"

namespace {

// The target's text, or empty (fallback) with the lookup's code when the
// step has no target or the lookup failed.
template <class Get>
ZQSTRING fromTargetText(BusinessView& step, ZQRC& rc, const ZQSTRING& fallback, Get get) {
    // A missing target is not made a failure here, unlike in genDropStmt and genDeleteStmt, so a
    // caller that needs a statement must test the text as well as rc.
    DataResource* target = step.getTargetResource(rc);
    if (rc != 0 || !target) return fallback;
    return get(*target);
}

// "GRANT <rights> ON TABLE <table> TO USER <user>", names checked.
ZQRC grantTo(const char* rights, DataResource& table, const ZQSTRING& user, ZQLIST<ZQSTRING>& list) {
    constexpr const char* kMethod = "BusinessView::getGrantStatementList";
    ZQSTRING tableName, userName;
    ZQRC rc = table.getGeneratedName(kMethod, tableName);
    if (rc == 0) rc = bvsql::name(user, kMethod, userName);
    // Reached only when both names passed, so a failure adds nothing to the list. For table S.T
    // and user U with the right SELECT it adds "GRANT SELECT ON TABLE S.T TO USER U".
    if (rc == 0) list.append(ZQSTRING("GRANT ") + rights + " ON TABLE " + tableName + " TO USER " + userName);
    return rc;
}

constexpr const char* kAllRights = "SELECT,UPDATE,INSERT,DELETE";

}  // namespace

ZQSTRING BusinessView::getCreateStmt(ZQRC& rc) {
    return fromTargetText(*this, rc, ZQSTRING(), [&](DataResource& t) { return t.getCreateStmt(rc); });
}

ZQSTRING BusinessView::genAutoCreateStmt(ZQRC& rc) {
    return fromTargetText(*this, rc, ZQSTRING(), [&](DataResource& t) { return t.genAutoCreateStmt(rc); });
}

// genUniqueIndexStmt reports no code, so rc tells only how the lookup of the target went.
ZQSTRING BusinessView::getCreateIndexStmt(ZQRC& rc) {
    return fromTargetText(*this, rc, ZQSTRING(), [](DataResource& t) { return t.genUniqueIndexStmt(); });
}

// Without a target the text is a single blank, not empty, so a test for an empty text does not
// catch that case.
ZQSTRING BusinessView::getAlterTableStmt(ZQRC& rc) {
    return fromTargetText(*this, rc, ZQSTRING(" "), [&](DataResource& t) { return t.getAlterTableStmt(rc); });
}

// A step without a target has nothing to alter and returns success.
ZQRC BusinessView::genAlterStmt() {
    ZQRC rc;
    DataResource* target = getTargetResource(rc);
    if (rc != 0) return rc.AddComment("BusinessView::genAlterStmt");
    return target ? target->genAlterStmt() : ZQRC();
}

// Reads the control tables directly: from the step's id over BV_TO_Output_DR to its target, from
// there over DR_TO_Attr_Rel to the columns, and of these one with iseditioncol = 1. Only one row
// is fetched, so a second edition column would go unnoticed.
ZQSTRING BusinessView::getBVEditionColName(ZQRC& rc) {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING attribute, relationship;
    if ((rc = qmd::controlTable(c, "attribute", attribute)) != 0) return ZQSTRING();
    if ((rc = qmd::controlTable(c, "relationship", relationship)) != 0) return ZQSTRING();
    qmd::Statement statement(c);
    WideColumn column(128);
    rc = statement.prepare("SELECT largename FROM " + attribute + " where iseditioncol = 1 and rztid in (select target_rztid from " +
                           relationship + " where relation_name = 'DR_TO_Attr_Rel' and source_rztid in (select target_rztid from " +
                           relationship + " where relation_name = 'BV_TO_Output_DR' and source_rztid = ?))" +
                           c.dialect().readOnlyClause());
    if (rc == 0) rc = qmd::bindChars(statement, 1, id.getValue(), DIRId::kLength);
    // The fetch writes into column, which therefore has to outlive it.
    if (rc == 0) rc = column.bind(statement, 1);
    if (rc != 0) return ZQSTRING();
    if (statement.fetch(rc) == 1) return column.value();
    // No row and no error means that the target has no edition column; this becomes a failure of
    // its own with the step's name as token, while an error from the fetch is passed on as it is.
    if (rc == 0) rc = bvsql::failure(qmd::kNoEdition, "BusinessView::getBVEditionColName", {name});
    return ZQSTRING();
}

// The DELETE either empties the target or, with a WHERE over the edition column, removes just the
// current edition. Only the second form needs getBVEditionColName, so a target without an edition
// column fails there and not in the first form.
ZQRC BusinessView::genDeleteStmt() {
    constexpr const char* kMethod = "BusinessView::genDeleteStmt";
    ZQRC rc;
    DataResource* target = getTargetResource(rc);
    if (rc != 0) return rc.AddComment(kMethod);
    if (!target) return bvsql::failure(qmd::kStepWithoutTarget, kMethod);
    std::uint32_t kind = getBVType();
    // Type 2 with editions is handled like type 0: with getMaxEditions 3 the DELETE is limited to
    // &cur_edtn, with 0 the type stays 2 and all rows go.
    if (target->getMaxEditions() > 0 && kind == 2) kind = 0;
    ZQSTRING table, where;
    if ((rc = target->getGeneratedName(kMethod, table)) != 0) return rc;
    if (kind != 1 && kind != 2 && kind != 4 && kind != 5) {
        const ZQSTRING column = getBVEditionColName(rc);
        if (rc != 0) return rc.AddComment(kMethod);
        ZQSTRING checked;
        if ((rc = bvsql::name(column, kMethod, checked)) != 0) return rc;
        where = " WHERE " + checked + " = &cur_edtn";
    }
    const ZQSTRING generated = "DELETE FROM " + table + where;
    // Every run generates the statement again, and mostly the same one: the
    // stored text is written only when it differs (a unit of work on the
    // run's way to its agent then writes nothing). A text that cannot be
    // read is written.
    if (!deleteStmt.isChanged()) {
        // With no pending change in deleteStmt, an equal text means that there is nothing to
        // write. The read has its own code, so that a failed read leads on to the store and not to
        // a failure of the method.
        ZQRC read;
        const ZQSTRING stored = deleteStmt.getValue(read);
        if (read == 0 && stored == generated) return ZQRC();
    }
    deleteStmt.setValue(generated);
    return deleteStmt.store();
}

// Generates before it reads, so a call may also store a new text.
ZQSTRING BusinessView::getDeleteStmt(ZQRC& rc) {
    rc = genDeleteStmt();
    return rc == 0 ? deleteStmt.getValue(rc) : ZQSTRING();
}

ZQSTRING BusinessView::genDropStmt(ZQRC& rc) {
    constexpr const char* kMethod = "BusinessView::genDropStmt";
    DataResource* target = getTargetResource(rc);
    if (rc != 0) return ZQSTRING();
    if (!target) {
        rc = bvsql::failure(qmd::kStepWithoutTarget, kMethod);
        return ZQSTRING();
    }
    ZQSTRING table;
    rc = target->getGeneratedName(kMethod, table);
    return rc == 0 ? "DROP TABLE " + table : ZQSTRING();
}

// Collects the grants for the user of the TrigFunc, the user of the AggreFunc and the public, in
// this order; each is left out when the step or its target does not ask for it. A failure returns
// the statements gathered so far, so rc has to be tested before the list is used.
ZQLIST<ZQSTRING> BusinessView::getGrantStatementList(ZQRC& rc) {
    constexpr const char* kMethod = "BusinessView::getGrantStatementList";
    ZQLIST<ZQSTRING> list;
    rc = ZQRC();
    if (!valid) {
        rc = bvsql::failure(qmd::kNotStored, kMethod);
        return list;
    }
    DataResource* target = getTargetResource(rc);
    if (rc != 0) return list;
    if (!target) {
        rc = bvsql::failure(qmd::kStepWithoutTarget, kMethod);
        return list;
    }
    TrigFunc* triggered = getTrigFunc(rc);
    if (rc != 0) return list;
    if (triggered && (rc = grantTo(kAllRights, *target, triggered->getUserid(), list)) != 0) return list;
    AggreFunc* populating = getAggreFunc(rc);
    if (rc != 0) return list;
    if (populating) {
        const ZQSTRING user = populating->getUserid();
        if ((rc = grantTo(kAllRights, *target, user, list)) != 0) return list;
        // The code of the list walk is kept apart from rc, so that the code that ends the list is
        // not taken for a failed grant.
        ZQRC walk;
        for (BusinessView* child = rel->childTo.getFirst(walk); walk == 0 && child; child = rel->childTo.getNext(walk)) {
            DataResource* childTarget = child->getTargetResource(rc);
            if (rc == 0 && !childTarget) rc = bvsql::failure(qmd::kStepWithoutTarget, kMethod);
            // The user gets only SELECT on the children's targets, against all four rights on this
            // step's own target.
            if (rc == 0) rc = grantTo("SELECT", *childTarget, user, list);
            if (rc != 0) return list;
        }
    }
    if (target->getGrantToPublic() != 0) {
        ZQSTRING table;
        if ((rc = target->getGeneratedName(kMethod, table)) != 0) return list;
        list.append("GRANT SELECT ON TABLE " + table + " TO PUBLIC");
    }
    return list;
}

// Marks the target as existing in its present definition. Each step runs only if the one before
// succeeded, and update comes last, so after a failure the target's new marks are not written. The
// caller is not told.
void BusinessView::createTableSuccessful() {
    ZQRC rc;
    DataResource* target = getTargetResource(rc);
    if (rc != 0 || !target) return;
    long last = 0;
    Attribute column;
    // Keeps the number of the column listed last, not the greatest one, and so relies on
    // listFirstDR listing by number: columns 1, 2 and 5 give 5, a target without columns gives 0.
    for (rc = column.listFirstDR(target); rc == 0; rc = column.listNext()) last = column.getSeqNo();
    rc = target->setLastColSeqNmCreate(last);
    // Equal create and alter marks say that no column was added since the table was created.
    if (rc == 0) rc = target->setLastColSeqNmAlter(last);
    if (rc == 0) rc = target->setPrimaryKeyNew(0);
    if (rc == 0) rc = target->setTableCreated(1);
    DIRId targetId = target->getDIRId();
    if (rc == 0) rc = ForeignKey().resetNeedsAlter(targetId);
    if (rc == 0) (void)target->update(1);  // the server has nothing to do with a failed store
}

// Raises the create mark to the alter mark: 5 and 7 become 7 and 7. The columns are not counted
// again, so a column defined after the ALTER statement was generated is not taken for one already
// in the table.
void BusinessView::alterTableSuccessful() {
    ZQRC rc;
    DataResource* target = getTargetResource(rc);
    if (rc != 0 || !target) return;
    rc = target->setLastColSeqNmCreate(target->getLastColSeqNmAlter());
    if (rc == 0) rc = target->setPrimaryKeyNew(0);
    DIRId targetId = target->getDIRId();
    if (rc == 0) rc = ForeignKey().resetNeedsAlter(targetId);
    if (rc == 0) (void)target->update(1);
}

namespace {

// The key's columns, checked, after ", " from the second on; column gives
// the pair's column on the key's side.
ZQRC keyColumns(DIRBase* key, Attribute* (KeyMap::*column)(ZQRC&), const char* method, ZQSTRING& out) {
    // The member pointer lets one loop serve both sides of a key. foreignKeyClauses calls it once
    // for each side, and the two lists must name their columns in the same order, since SQL pairs
    // them by position.
    KeyMap pair;
    const char* between = "";
    ZQRC rc;
    for (rc = pair.listFirstByRef(key); rc == 0; rc = pair.listNext()) {
        Attribute* attribute = (pair.*column)(rc);
        if (rc == 0 && !attribute) rc = bvsql::failure(qmd::kNotStored, method);
        ZQSTRING name;
        if (rc == 0) rc = bvsql::name(attribute->getName(), method, name);
        if (rc != 0) return rc;
        // out grows as the pairs are read and is incomplete after a failure, so the caller must
        // then drop it.
        out += between + name;
        between = ", ";
    }
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

// The foreign keys that first opens, each as constraint + " FOREIGN KEY ( "
// ... " ) REFERENCES " ... after the separator; the first separator is given.
template <class First>
ZQRC foreignKeyClauses(First first, const char* constraint, const char* separator, const char* method, ZQSTRING& stmt) {
    // Without any key the first read ends the loop, clauses stays empty and the statement is
    // returned unchanged with success.
    ForeignKey key;
    ZQSTRING clauses;
    ZQRC rc;
    for (rc = first(key); rc == 0; rc = key.listNext()) {
        ZQSTRING keyName, columns, referenced, table;
        if ((rc = bvsql::name(key.getName(), method, keyName)) != 0) return rc;
        if ((rc = keyColumns(&key, &KeyMap::getForeignKeyAttribute, method, columns)) != 0) return rc;
        PrimaryKey* primary = key.getPrimaryKey(rc);
        if (rc == 0 && !primary) rc = bvsql::failure(qmd::kNotStored, method);
        // The referenced table is the first entry in the primary key's resource list. The tests of
        // rc in this chain also keep a null pointer from being used in the lines after it.
        DataResource* primaryTable = rc == 0 ? primary->getDataResourceList()->getFirst(rc) : nullptr;
        if (rc == 0 && !primaryTable) rc = bvsql::failure(qmd::kNotStored, method);
        if (rc == 0) rc = primaryTable->getGeneratedName(method, table);
        if (rc == 0) rc = keyColumns(primary, &KeyMap::getPrimaryKeyAttribute, method, referenced);
        if (rc != 0) return rc;
        // The brackets are needed: without them separator + constraint would add two char
        // pointers, which does not compile. A key F1 from addForeignKeys starts as " ,  CONSTRAINT
        // F1 FOREIGN KEY ( ".
        clauses += separator + (constraint + keyName) + " FOREIGN KEY ( " + columns + " ) REFERENCES " + table +
                   " ( " + referenced + " ) " + " ON DELETE NO ACTION ON UPDATE NO ACTION ";
        separator = ", ";
    }
    if (!DIRBase::isNotFound(rc)) return rc;
    stmt += clauses;  // all or nothing: a failure leaves the statement as it was
    return ZQRC();
}

}  // namespace

// The first clause already begins with a comma, so stmt must hold at least one column definition
// before this call.
ZQRC BusinessView::addForeignKeys(DataResource* target, ZQSTRING& stmt) {
    constexpr const char* kMethod = "BusinessView::addForeignKeys";
    if (!target) return bvsql::failure(qmd::kNotStored, kMethod);
    DIRId targetId = target->getDIRId();
    return foreignKeyClauses([&](ForeignKey& k) { return k.listFirstByDR(targetId); }, " CONSTRAINT ", " , ",
                             kMethod, stmt);
}

// Takes the keys of listFirstByDRAlter only. comma is nonzero when stmt already holds a change
// that the first clause has to follow; with 0 the clause starts after a blank.
ZQRC BusinessView::addForeignKeysAlter(DataResource* target, ZQSTRING& stmt, int comma) {
    constexpr const char* kMethod = "BusinessView::addForeignKeysAlter";
    if (!target) return bvsql::failure(qmd::kNotStored, kMethod);
    DIRId targetId = target->getDIRId();
    return foreignKeyClauses([&](ForeignKey& k) { return k.listFirstByDRAlter(targetId); }, " ADD CONSTRAINT ",
                             comma ? ", " : " ", kMethod, stmt);
}
