// RowList: the open list of a class whose list operations load each row into
// the object itself (listFirst..., then listNext): the statement and its
// select, owned by the object, on the control-database connection.
#pragma once

#include <memory>

#include "DIRBase.h"
#include "DIRSelect.h"
#include "ZQOdbcCursor.h"
#include "ZQRC.h"

class RowList {
public:
    RowList() = default;
    ~RowList() { close(); }
    RowList(const RowList&) = delete;
    RowList& operator=(const RowList&) = delete;

    // Drops any list still open, then prepares the select on a new statement;
    // the first fetch runs it.
    ZQRC open(std::unique_ptr<DIRSelect> select);
    // Loads the next row into object: 1 with a row; 0 at the end (the list
    // is then closed) or on a failure (in rc, the list stays open).
    int next(DIRBase& object, ZQRC& rc);
    void close();

    bool hasStatement() const { return statement_ != nullptr; }
    bool hasSelect() const { return select_ != nullptr; }

private:
    std::unique_ptr<ZQOdbcCursor> statement_;
    std::unique_ptr<DIRSelect> select_;  // bound by the statement: closed after it
};
