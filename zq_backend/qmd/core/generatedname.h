// The one check of names that the metadata classes paste into the SQL they
// generate for a target (table, schema, column, alias, correlation, key and
// constraint names, the user ids of GRANT). A name passes when it is
//
//   plain      a letter (A-Z, a-z), _, $, # or @, then any of those or a
//              digit: nothing in it can end the name, or
//   delimited  "..." with every double quote inside written twice, at
//              least one character inside, no zero character,
//
// and is refused with 3122 (token: the name) otherwise. The caller checks
// each part of a qualified name (schema, table) on its own. What a generated statement pastes
// on purpose is not a name and is not checked here: map expressions, the
// designer's own SQL texts (selection conditions, user-written statements)
// and the like go into the statement as the designer wrote them; that is
// what those definitions are for.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

namespace qmd {

// Success when name may stand in a generated statement as it is; 3122 with
// method as the failure's method otherwise.
ZQRC checkGeneratedName(const ZQSTRING& name, const char* method);
// The same for the name of an object that may lie in a schema: a name as
// above, or a schema and a name of two plain parts ("SAMPLTBC.SALESV"),
// which an embedded store needs for a view of a table in an attached schema.
ZQRC checkGeneratedObjectName(const ZQSTRING& name, const char* method);

// The form in which name goes into a generated statement of a target's
// DDL, into out: a plain or delimited name as it is, any other name in
// double quotes with its inner double quotes doubled. An empty name, or one
// holding a control character, is refused with 3122 (method as the
// failure's method) and out is left as it was.
ZQRC generatedName(const ZQSTRING& name, const char* method, ZQSTRING& out);

}  // namespace qmd
