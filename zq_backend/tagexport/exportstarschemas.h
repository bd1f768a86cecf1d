// The exporters of star schemas (STARSCHM), the "<SCHEMA>" section's, and
// of a step's correlation names (CORRELNM), each written once
// (Tag_ExpList).
//
//   STARSCHM  after the schema's tables (exporttables.h): NAME, SHRTDESC,
//             LONGDESC, CONTACT, HOSTDBNM; the schema's CONTAIN record to
//             each table; then each of its column links (exportstepparts.h)
//             with the schema as owner. No checkpoint of its own.
//   CORRELNM  NAME, KEYID; the correlation's CONTAIN record to its table
//             (none when it has no table: a table whose row is gone gives a
//             warning comment) and to its step. The table is the step's,
//             which the step's exporter writes before its parts.
//
// Each returns 0; a failure (a read, a listing of a schema's tables or
// column links, a value that cannot be written) is thrown as ZQRC.
#pragma once

#include "Euit_ParmList.h"
#include "Tag_File.h"
#include "ZQRC.h"

class DRCorrelation;
class StarSchema;

ZQRC export_Schema(Tag_File& file, StarSchema& schema);
// stepKeys: the key list of the correlation's step.
ZQRC export_DRCorrelation_forBV(Tag_File& file, DRCorrelation& correlation, const Euit_ParmList& stepKeys);
