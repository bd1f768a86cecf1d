// A connection handle of the driver manager's own on an environment, out of
// the control connection's table: with it there, the environment cannot be
// freed. Kept apart from the engine CLI's header, which renames the calls.
#pragma once

#include <sql.h>

namespace cdbtest {

SQLHDBC strayConnection(SQLHENV environment);
// Frees the stray handle, then the environment that the failed free left.
void freeStray(SQLHDBC connection, SQLHENV environment);

}  // namespace cdbtest
