// One write statement's changes under the unit of work, and how a failed
// statement takes them back. The statement's savepoint is asked for only
// before a change that needs it: the statement's first row change, when it
// inserts a row of a table without LOB or long-field columns, goes without
// it and is taken back by deleting that row (an insert that a unique index
// refuses takes itself back); every later change, and any other first
// change, runs under the savepoint. A one-row INSERT thus images no page
// for a savepoint. A change without the savepoint that failed half way
// takes the unit with it.
#pragma once

#include <cstdint>

#include "sqld.h"
#include "sqle.h"

namespace kvt::sql {

class StatementChanges {
public:
    explicit StatementChanges(sqle_agent_privatecb* agent) : agent_(agent) {}

    bool open() const { return open_; }
    void begin() { open_ = true; }
    // Before a row change (`plainInsert`: an insert of a table without LOB
    // or long-field columns): `withoutSavepoint` tells whether it may go
    // without the savepoint; else the savepoint stands after the call.
    int beforeChange(bool plainInsert, bool* withoutSavepoint);
    // The row that the change without the savepoint inserted.
    void inserted(SQLD_TCB* table, uint32_t rid);
    // The change without the savepoint failed and may have left pages changed.
    void spoiled() { spoiled_ = true; }
    // The statement ended: its changes stay, its savepoint ends.
    void end();
    // The statement failed: its changes go. True when the unit had to go
    // with them (it is rolled back then).
    bool rollBack();

private:
    void clear();

    sqle_agent_privatecb* agent_;
    bool open_ = false, savepoint_ = false, spoiled_ = false;
    SQLD_TCB* firstTable_ = nullptr;  // the row inserted without the savepoint
    uint32_t firstRid_ = 0;
};

}  // namespace kvt::sql
