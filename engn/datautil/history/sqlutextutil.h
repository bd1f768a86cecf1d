// Text services of the load utilities that the recovery history uses too:
// the split of a qualified table name, trailing blanks, and the history's
// three file names of a database.
#pragma once

#include <stddef.h>

struct sqle_dbcb;

#ifdef __cplusplus
extern "C" {
#endif

#define SQLU_SCHEMA_LIMIT 384
#define SQLU_SCHEMA_OUTPUT_SIZE (SQLU_SCHEMA_LIMIT + 1)

// Splits "schema.name" (either part in double quotes, which are removed and
// whose doubled quotes are undone; unquoted parts upper-cased in the
// process's code page): 0; 1 when the schema part is missing, empty or too
// long (or the text does not begin with it, or no dot follows it); 2 when
// the name part does not follow the dot directly, run to the end, or fit
// `nameLimit` bytes. `schema` holds SQLU_SCHEMA_OUTPUT_SIZE bytes, `name`
// nameLimit + 1.
int sqluSplitQualifiedName(const char* text, char* schema, char* name, size_t nameLimit);

// Cuts the trailing blanks of the text in place, down to its last
// non-blank character; an all-blank text keeps its first blank.
char* sqluStripTrailingBlanks(char* text);

// The database folder followed by "kvtrhist.asc", "kvtrhist.bak" and
// "kvtrhist.mg6", in buffers of 261 bytes: 0, or SQLO_AREA_TOO_SMALL.
int sqluhBuildFileNames(const struct sqle_dbcb* db, char* history, char* backup, char* migration);

#ifdef __cplusplus
}  // extern "C"
#endif
