/*
 * Makes one write statement's row changes revocable as a group. A caller asks before each change,
 * reports the row inserted without a savepoint or its failure, then ends or rolls back. Both of
 * those finish by resetting the shared state.
 */
#include "statementchanges.h"

#include "sqlp.h"
#include "sqlr.h"

namespace kvt::sql {

int StatementChanges::beforeChange(bool plainInsert, bool* withoutSavepoint) {
    *withoutSavepoint = false;
    if (!open_ || savepoint_) return 0;
    // A second insert finds firstTable_ set and so takes the savepoint.
    if (plainInsert && !firstTable_ && !spoiled_) {
        *withoutSavepoint = true;
        return 0;
    }
    if (int rc = sqlpSpReq(agent_, SQLP_SAVEPOINT_STATEMENT)) return rc;
    savepoint_ = true;
    return 0;
}

void StatementChanges::inserted(SQLD_TCB* table, uint32_t rid) {
    firstTable_ = table;
    firstRid_ = rid;
}

void StatementChanges::end() {
    if (savepoint_) sqlpSpEnd(agent_, SQLP_SAVEPOINT_STATEMENT, 0);
    clear();
}

bool StatementChanges::rollBack() {
    bool unitGoes = spoiled_;
    if (savepoint_) {
        // What followed the first row goes first: the row is then as it was inserted.
        if (sqlpSpRb(agent_, SQLP_SAVEPOINT_STATEMENT)) unitGoes = true;
        sqlpSpEnd(agent_, SQLP_SAVEPOINT_STATEMENT, 0);
    }
    // Skipped once the unit must go, as its rollback takes this row too.
    if (firstTable_ && !unitGoes && sqldDeleteRow(agent_, firstTable_, firstRid_)) unitGoes = true;
    clear();
    if (unitGoes) sqlrr_rollback(agent_, nullptr);
    return unitGoes;
}

void StatementChanges::clear() {
    open_ = savepoint_ = spoiled_ = false;
    firstTable_ = nullptr;
    firstRid_ = 0;
}

}  // namespace kvt::sql
