// ZQLIST: the list template that the system's interfaces pass and return by
// value: one guarded value list (see RWTValSlist.h), read by number of entries,
// by zero-based position and by iteration, appended to at the end.
#pragma once

#include "RWTValSlist.h"

template <class T>
class ZQLIST : public RWTValSlist<T> {
public:
    using RWTValSlist<T>::RWTValSlist;
};
