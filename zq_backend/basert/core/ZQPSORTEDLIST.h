// ZQPSORTEDLIST: the sorted pointer vector of the system's interfaces (see
// RWTPtrSortedVector.h): pointers to elements owned elsewhere, ascending,
// equal elements in insertion order.
#pragma once

#include "RWTPtrSortedVector.h"

template <class T>
class ZQPSORTEDLIST : public RWTPtrSortedVector<T> {
public:
    using RWTPtrSortedVector<T>::RWTPtrSortedVector;
};
