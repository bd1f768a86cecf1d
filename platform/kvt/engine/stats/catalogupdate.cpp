#include "catalogupdate.h"

#include <mutex>

#include "sqlp.h"
#include "txnlog.h"

namespace kvt::stats {

int updateCatalogRows(catalog::Catalog& c, const std::function<int(const catalog::Snapshot&)>& change) {
    std::lock_guard<std::mutex> latch(c.ddlLatch());
    const std::shared_ptr<const catalog::Snapshot> now = c.snapshot();
    if (int rc = change(*now)) return rc;
    if (int rc = c.flush()) return rc;
    std::shared_ptr<const catalog::Snapshot> next;
    if (int rc = c.load(next)) return rc;
    c.publish(std::move(next));
    // Left uncommitted, the catalog's unit would be rolled back at a restart.
    if (kvt::txn::logOfAgent(c.agent())) return sqlrr_commit(c.agent(), nullptr);
    return 0;
}

}  // namespace kvt::stats
