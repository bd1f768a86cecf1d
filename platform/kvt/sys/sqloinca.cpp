/*
 * Zeroes the caller's sqlca, then sets its identifier and length and blanks the text fields that
 * must not hold NULs.
 */
#include <cstring>

#include "kvtexport.h"
#include "sqlo.h"

extern "C" KVT_EXPORT void sqloinca(struct sqlca* ca) {
    std::memset(ca, 0, sizeof *ca);
    std::memcpy(ca->sqlcaid, "SQLCA   ", sizeof ca->sqlcaid);
    ca->sqlcabc = sizeof *ca;
    std::memset(ca->sqlerrp, ' ', sizeof ca->sqlerrp);
    std::memset(ca->sqlwarn, ' ', sizeof ca->sqlwarn);
    std::memset(ca->sqlstate, ' ', sizeof ca->sqlstate);
}
