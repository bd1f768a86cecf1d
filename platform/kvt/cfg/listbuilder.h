// The lists the readers hand out: one new element per item, or nothing.
#pragma once

#include <cstdint>

#include "cfglist.h"
#include "status.h"

namespace kvt::cfg {

// Sets `*list` to a new list with one element per item, each filled by
// `fill` (false: memory ran out): 0, or kNoMemory with nothing left of the
// list and `*list` untouched.
template <class T, class Items, class Fill>
int32_t buildList(sqlca* ca, const Items& items, cfgList<T>** list, Fill fill) {
    cfgList<T>* out = cfgList<T>::create();
    if (!out) return sqlFailure(ca, kNoMemory);
    for (const auto& item : items) {
        T* element = out->append();
        if (!element || !fill(item, *element)) {
            cfgList<T>::release(out);
            return sqlFailure(ca, kNoMemory);
        }
    }
    *list = out;
    return 0;
}

}  // namespace kvt::cfg
