// Step 13 of the configuration's upgrade: older releases stored the second
// parameter of the replication programs' instances as a national-language
// subtype text; it becomes the subtype's plain text.
#pragma once

#include "ZQRC.h"

// For every instance of every program of the group of type 10: a second
// parameter (order number 2) whose data names a known subtype gets that
// subtype's plain text and is written back (a failed write is passed
// over). The group's look-up failure (3142 when there is none) and a
// refused data text end the walk and are the result; a listing that ends
// with any code goes on with the one around it.
ZQRC rewriteReplicationParameters();
