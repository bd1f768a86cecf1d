// Where a failure happened: the process and the host that the runtime's
// failure records name.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

// The local host name: $JZHOSTNAME when set, else the system's host name.
// Read once; after the first success it stays fixed for the process.
// Returns 0, or the system's error number with name left unchanged.
int readLocalHostName(ZQSTRING& name);
// For tests only: forgets the host name read, so that the next
// readLocalHostName reads it again, as the first one of a process does.
void resetLocalHostNameForTests();

// Fills the executable name (the masked command line) and the host name of a
// failure record. A host name that cannot be read stays empty.
void stampOrigin(ZQRC& rc);
