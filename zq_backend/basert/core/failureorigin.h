// Where a failure happened: the process and the host, or the source module,
// that a failure record names (its executable and host name).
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

// What a record names as its origin.
struct FailureOrigin {
    enum Kind {
        Unstamped,       // nothing: executable and host name stay as they are
        Process,         // the masked command line as executable name
        ProcessAndHost,  // the command line and the local host name
        Module,          // a library's source module as executable name
    };
    Kind kind = Unstamped;
    const char* module = nullptr;  // for Module
};
inline constexpr FailureOrigin kProcessOrigin{FailureOrigin::Process};
inline constexpr FailureOrigin kProcessAndHostOrigin{FailureOrigin::ProcessAndHost};
constexpr FailureOrigin moduleOrigin(const char* module) { return {FailureOrigin::Module, module}; }

// Fills the executable name and host name of a failure record as origin
// says. A host name that cannot be read stays empty.
void stampOrigin(ZQRC& rc, const FailureOrigin& origin = kProcessAndHostOrigin);
