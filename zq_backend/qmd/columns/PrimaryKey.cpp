#include "PrimaryKey.h"

namespace {
const bool registered = DIRBase::registerKind<PrimaryKey>(DIRBase::PrimaryKeyType);
}  // namespace

PrimaryKey::PrimaryKey() {
    (void)registered;
    type = PrimaryKeyType;
    longDescription.setName("PKEYDesc");
    ++instCounter[type];
}

PrimaryKey::~PrimaryKey() { --instCounter[type]; }

ZQRC PrimaryKey::destroyId(DIRId& ID, int destroyRel) {
    PrimaryKey doomed;
    return destroyStored(doomed, doomed.pairRel, ID, destroyRel, "PrimaryKey::destroyId");
}
