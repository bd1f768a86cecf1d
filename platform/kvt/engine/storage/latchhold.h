// A latch of the layer (sqlolatch.h) held for a scope: exclusive or shared.
#pragma once

#include "kvtnumbers.h"
#include "sqlolatch.h"

namespace kvt::storage {

class LatchHold {
public:
    LatchHold(SQLO_LATCH& latch, bool exclusive) : latch_(&latch) {
        sqloltchInternal(latch_, exclusive ? SQLO_LATCH_EXCLUSIVE : SQLO_LATCH_SHARED);
    }
    ~LatchHold() { sqloulatInternal(latch_); }
    LatchHold(const LatchHold&) = delete;
    LatchHold& operator=(const LatchHold&) = delete;

private:
    SQLO_LATCH* latch_;
};

}  // namespace kvt::storage
