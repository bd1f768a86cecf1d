// A relation insert whose "already related" answer counts as success: the
// relation's operation runs inside a savepoint of the run's unit of work, so
// that the statement that failed on the existing row is undone alone and
// the unit of work goes on (PostgreSQL refuses every later statement of a
// transaction in which one failed).
#pragma once

#include <functional>

#include "ZQRC.h"

// True for the answers of an existing relation: secondary code -803 (the
// unique index refused the row) or code 3102.
bool isAlreadyRelated(const ZQRC& rc);

// Runs relate on the run's connection; success when it succeeded or found
// the relation there already, else its failure.
ZQRC relateTolerant(const std::function<ZQRC()>& relate);
