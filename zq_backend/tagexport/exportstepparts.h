// The exporters of the parts a step owns, each written once (Tag_ExpList)
// and tied to its owner by a CONTAIN record carrying the owner's key list:
//
//   RZTBVALI  a target view: NAME, SHRTDESC.
//   CORRELNM  a correlation name (exportstarschemas.h).
//   RZTBVMAP  a column map: NAME, MAPBVNAM, SHRTDESC, MAPSEQNO, MAPTYPE,
//             MAPEXPR, TRANSNAM, ATTR1FLG, ATTR2FLG, ATTRCREL; then for its
//             input column and for its output column a MAPINCOL or MAPOTCOL
//             frame holding the map's key, the map's CONTAIN record to it
//             and its CONTAIN record to the column; then a LINK record to
//             the correlation it reads through.
//   RZTATLNK  a column link of a step or star schema: NAME, ATLTYPE,
//             ATLDIRID, ATLOPRX, ATLROWX, LITERAL1, LITERAL2; then for each
//             column an ATLATTR1 or ATLATTR2 frame holding the link's key,
//             the link's LINK record to it and its LINK record to the column.
//   RZTAGGRF  the program instance that populates a step: PGMUNKEY; the
//             definition's CONTAIN record to it, the step's, then the
//             instance's parameters (exportprograms.h).
//
// The columns, tables and correlations these records name are not written
// here: they are the step's (or the schema's), written before its parts.
// The definition of a program instance is offered first (export_UDP), and
// a step's exporter offers it before the step's own object
// (export_step_program), so that no checkpoint falls among its records.
//
// Passed over with a warning comment, and not listed: a column link whose
// first or second column, or that column's table, is not in the control
// database; a program instance without its definition, or whose definition
// is passed over (exportprograms.h). A map's column or correlation whose row
// is gone leaves out that record, with a warning comment.
//
// Each returns 0; a failure (a read, a value that cannot be written) is
// thrown as ZQRC.
#pragma once

#include "Euit_ParmList.h"
#include "Tag_File.h"
#include "ZQRC.h"

class AggreFunc;
class AttributeLink;
class BVAlias;
class BusinessView;
class Map;

ZQRC export_BVAlias(Tag_File& file, BVAlias& alias, const Euit_ParmList& stepKeys);
ZQRC export_Map_forBV(Tag_File& file, Map& map, const Euit_ParmList& stepKeys);
// ownerKeys, ownerType: the key list and object type of the link's step (1)
// or star schema (30).
ZQRC export_AttributeLink(Tag_File& file, AttributeLink& link, const Euit_ParmList& ownerKeys, int ownerType);
ZQRC export_AggreFunc_forBV(Tag_File& file, AggreFunc& instance, const Euit_ParmList& stepKeys);

// The definition of the step's program instance, when it has one: what the
// step's exporter writes before the step's own object.
void export_step_program(Tag_File& file, BusinessView& step);
// Every part of the step, after the step's own object and its table
// records: its target views, its correlation names, its column maps, its
// column links and its program instance, in this order.
void export_step_parts(Tag_File& file, BusinessView& step, const Euit_ParmList& stepKeys);
