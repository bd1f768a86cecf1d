// The state of a security group's open list: its statement, cursor, row
// buffer and the ids its parameters are bound to. Made by the call that
// opens a list, released when the list ends.
#pragma once

#include <array>

#include "DIRSelect.h"
#include "SecurityGroup.h"
#include "ZQOdbcCursor.h"
#include "sgcolumns.h"

struct SecurityGroup::ListState {
    explicit ListState(const ZQSTRING& clause) : select(sgcol::table(), clause) {}

    std::array<DIRId, 4> ids;  // bound in place until the statement runs
    SGCols cols;
    DIRSelect select;
    ZQOdbcCursor cursor;  // declared last: freed before the buffers it binds
};
