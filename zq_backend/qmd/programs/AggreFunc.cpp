#include "AggreFunc.h"

#include "programinstance.h"

namespace {

const bool registered = DIRBase::registerKind<AggreFunc>(DIRBase::AggreFuncType);

}  // namespace

AggreFunc::AggreFunc() : UDPBaseFunc(AggreFuncType, "AGRDesc") {
    (void)registered;
    ++instCounter[type];
}

AggreFunc::~AggreFunc() { --instCounter[type]; }

ZQRC AggreFunc::destroyId(DIRId& ID, int destroyRel) {
    return proginstance::destroyId<AggreFunc>(ID, destroyRel, "AggreFunc::destroyId");
}
