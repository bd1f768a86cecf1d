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
