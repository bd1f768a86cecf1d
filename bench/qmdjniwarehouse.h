// The warehouse that endtoend/WarehouseBuilder.java builds through the
// natives ("build"), made by C++ calls of the same members of the metadata
// library, in the same order, on the process's control connection: the
// baseline of the binding's benchmark. Nothing is committed.
#pragma once

#include "ZQSTRING.h"

namespace qmdjnibench {

struct WarehouseSecrets {
    ZQSTRING site, connect, parameter;
};

// The objects made (45), -1 when a call failed.
int buildWarehouse(const WarehouseSecrets& secrets);

}  // namespace qmdjnibench
