// The init sub-agent ("kvtlinit", request 0x8000003A sub-request 6), first
// slice: the checks of its run that the load's input names go through on
// a node: every input file openable, and the partition suffix of a load
// whose files were split by node beforehand.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlca.h"

#define SQLUS_RC_INPUT_FILE (-3025)
#define SQLUS_INIT_PROBE "SQLUSINI"
#define SQLUS_NODE_SUFFIX_BYTES 5  // ".%03d"

// Every input name checked: its attributes read (a name that cannot be
// looked at: "Error Opening data file"), a folder refused ("Input media is
// a directory"), a regular file opened for reading, never created nor
// followed through a link, and closed again ("Error Opening data file",
// "Error Accessing data file"); pipes and devices are not opened. 0, or
// -3025 with the name as the token in `ca`. The names are taken as they
// are: no shell, no pattern.
int sqlusAllFilesOpenable(const char* const* names, int32_t count, struct sqlca* ca);

// Whether the input names get the node's suffix: a load that neither
// partitions nor reads its input itself (no phase 0x40, 0x80, 0x400), is
// not single-stream and whose action code is not 4, 6 or 8 (nor 5 while
// the options' status character is not 'L').
bool sqlusNeedsPartitionSuffix(uint16_t flagsWord, bool singleStream, int32_t actionCode, char optionsStatus);
// `name` with "." and the node in three digits ("%s.%03d") into `out`: 0,
// or -3025 when it does not fit `room`.
int sqlusAddPartitionSuffix(const char* name, int32_t node, char* out, size_t room);
