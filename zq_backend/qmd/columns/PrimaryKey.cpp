#include "PrimaryKey.h"

#include "keymodule.h"
#include "qmdfailure.h"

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

ZQRC PrimaryKey::isInUse() {
    constexpr const char* kMethod = "PrimaryKey::isInUse";
    if (!stored) return qmd::failure(qmd::kNotStored, kKeyStoreModule, kMethod, {"PrimaryKey", name});
    ZQRC rc;
    if (foreignKeyRel.entries(rc) > 0) return qmd::failure(qmd::kPrimaryKeyReferenced, kKeyStoreModule, kMethod);
    return rc;
}

ZQRC PrimaryKey::destroyId(DIRId& ID, int destroyRel) {
    PrimaryKey doomed;
    return destroyKey(doomed, doomed.pairRel, ID, destroyRel, "PrimaryKey::destroyId");
}
