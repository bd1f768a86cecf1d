// The history requests' route-ins (request blocks whose triplet 0 is the
// reply sqlca) and the entry data of a DRDA requester. Each answers 64 when
// the reply sqlca carries a code, else 0.
#pragma once

#include <stdint.h>

struct sqle_kvtra;
struct sqlda;
struct sqlca;

#ifdef __cplusplus
extern "C" {
#endif

uint32_t sqluhops_route_in(struct sqle_kvtra* request);
uint32_t sqluhgne_route_in(struct sqle_kvtra* request);
uint32_t sqluhGetEntry_RouteIn(struct sqle_kvtra* request);
uint32_t sqluhcls_route_in(struct sqle_kvtra* request);
uint32_t sqluhprn_route_in(struct sqle_kvtra* request);
uint32_t sqlukvtprn_route_in(struct sqle_kvtra* request);
uint32_t sqluhupd_route_in(struct sqle_kvtra* request);
uint32_t sqluhGetEntryDRDA(struct sqlda* in, struct sqlda* out, struct sqlca* ca);

#ifdef __cplusplus
}  // extern "C"
#endif
