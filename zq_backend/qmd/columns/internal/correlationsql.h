// The texts of the correlations' selects by relationship rows.
#pragma once

#include <initializer_list>

#include "ZQSTRING.h"

namespace correlationsql {

// " WHERE rztid in (select target_rztid from prefix.relationship where
// relation_name='R' and source_rztid = ?)" for the first relation, joined by
// " and" for each further one: the correlations that every relation's
// source (a parameter each, in order) points at.
ZQSTRING byRelations(std::initializer_list<const char*> relations);
// "prefix.correlation"
ZQSTRING listTable();

}  // namespace correlationsql
