/*
 * Pairs a statement with its select and hands both to the DIRBase calls; next needs a list that
 * open has started and that has not yet reached its end.
 */
#include "rowlist.h"

#include "controlsql.h"

ZQRC RowList::open(std::unique_ptr<DIRSelect> select) {
    close();
    statement_ = std::make_unique<ZQOdbcCursor>();
    statement_->connection = &qmd::controlConnection();
    select_ = std::move(select);
    return DIRBase::SQLSelect(*select_, *statement_);
}

int RowList::next(DIRBase& object, ZQRC& rc) {
    if (object.SQLFetch(*select_, *statement_, rc) == 1) return 1;
    if (rc == 0) close();
    return 0;
}

void RowList::close() {
    statement_.reset();
    select_.reset();
}
