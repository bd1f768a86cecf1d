// A relation insert whose "already related" answer counts as success: the
// relation's operation runs inside a savepoint of the run's unit of work, so
// that the statement that failed on the existing row is undone alone and
// the unit of work goes on (PostgreSQL refuses every later statement of a
// transaction in which one failed).
#pragma once

#include <functional>

#include "ZQRC.h"

// The answers of an existing relation that a rule takes as success: the
// unique index's refusal of the row (secondary code -803), or that and the
// relation collection's 3102.
enum class Tolerated { AlreadyRelated, DuplicateRowOnly };

// True for the answers of an existing relation that tolerated names.
bool isAlreadyRelated(const ZQRC& rc, Tolerated tolerated = Tolerated::AlreadyRelated);

// Runs relate on the run's connection; success when it succeeded or found
// the relation there already, else its failure.
ZQRC relateTolerant(const std::function<ZQRC()>& relate, Tolerated tolerated = Tolerated::AlreadyRelated);
