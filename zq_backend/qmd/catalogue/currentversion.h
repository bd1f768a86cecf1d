// The current-version key of the installed warehouse in the registry,
// "SOFTWARE\JQZ\KVT\Tarnel\CurrentVersion" of the local machine, which
// holds facts about the installation (its folder under "Install Path", for
// one).
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

// Reads the value of that name, whatever its type, as text: at most 1024
// bytes (511 characters and the zero that ends them), cut at its first zero
// unit. The key is opened for reading and never created. On a failure value
// is left as it was: 9154 when the key is missing or cannot be opened
// (token 1 the key path), 9160 when the value is missing, longer or cannot
// be read (token 1 the value name); secondary code the system's error
// number, domain Windows, executable name the command line.
ZQRC ReadRegValueCurrentVersion(const ZQSTRING& valueName, ZQSTRING& value);
