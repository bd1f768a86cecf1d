// The partitioned load's calls that the request descriptor makes. The
// partitioned load builds them; until then they refuse with -901.
#include "sqlusPartSA.h"

#include "sqlz.h"

int sqlusReadPartMapFile(int16_t*, const void*, LdReqDesc*) { return -901; }

int sqlusPartSAGetDefaults(struct sqle_agent_privatecb*, SQLO_MEM_POOL, void**, sqluTableInfo*, uint32_t, int32_t,
                           sqluLoadParms*, struct sqlca* ca) {
    sqlegsca(-901, 0, nullptr, nullptr, ca);
    return -901;
}
