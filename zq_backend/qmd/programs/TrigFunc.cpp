#include "TrigFunc.h"

#include "programinstance.h"

namespace {

const bool registered = DIRBase::registerKind<TrigFunc>(DIRBase::TrigFuncType);

}  // namespace

TrigFunc::TrigFunc() : UDPBaseFunc(TrigFuncType, "AGRDesc") {
    (void)registered;
    ++instCounter[type];
}

TrigFunc::~TrigFunc() { --instCounter[type]; }

ZQRC TrigFunc::destroyId(DIRId& ID, int destroyRel) {
    return proginstance::destroyId<TrigFunc>(ID, destroyRel, "TrigFunc::destroyId");
}
