// The search for a step's output table, made when the refresh of the
// chi-square and variance transformers replaces the table name that an
// earlier release kept in an instance parameter by "&UDPMPUTS": the table
// becomes the step's program-managed output table, so that the token names
// it from then on.
#pragma once

#include "AggreFunc.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

namespace qmd {

// When the instance's step has no program-managed output table and
// tableName is not empty: walks every warehouse source and target in list
// order, and the tables of each, and links the first table whose qualified
// name ("schema.table", or the table alone) is tableName to the step. An
// instance of no step, or a name that no table has, links nothing. A list
// that fails ends that source's tables (or the whole walk) unreported.
// Code 0, or the failure to read the step or its tables or to link.
ZQRC linkOutputTable(AggreFunc& instance, const ZQSTRING& tableName);

}  // namespace qmd
