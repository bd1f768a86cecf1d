// sqlerds: the RDS setting of the calling thread's current connection. Kind
// 2 turns its catalog-update setting on, kind 3 off; the catalog procedure
// brackets its one update of the tables catalog with the two calls.
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "kvtsqlcli.h"
#include "outcome.h"
#include "sqle.h"

namespace {

constexpr int32_t kBadRecord = -2032;

}  // namespace

extern "C" KVT_EXPORT int sqlerds(struct sqleRDSdiagInfo* info, struct sqlca* ca) {
    return kvt::app::report(ca, [&] {
        if (!info || (info->kind != SQLE_RDS_SET && info->kind != SQLE_RDS_UNSET))
            return kvt::app::Outcome(kBadRecord, {"sqleRDSdiagInfo"});
        const SQLHDBC dbc = kvtcliCurrentConnection();
        if (!dbc || !SQL_SUCCEEDED(kvtcliSetCatalogUpdate(dbc, info->kind == SQLE_RDS_SET ? 1 : 0)))
            return kvt::app::Outcome(KVT_STORE_NO_CONNECTION);
        return kvt::app::Outcome();
    });
}
