// Generated columns of the bridge's inserts and updates (sqllobs.h).
#include "sqllobs.h"

namespace kvt::sql {

int generateColumns(PageTable&, bool, uint32_t, std::vector<EngineValue>&, std::vector<SQLD_VALUE>&) { return 0; }

}  // namespace kvt::sql
