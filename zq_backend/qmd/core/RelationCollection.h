// RelationCollection<T>: the typed face of a relation collection whose
// related objects are of class T (the class registered for the collection's
// related kind).
#pragma once

#include "RelationCollectionBase.h"

template <class T>
class RelationCollection : public RelationCollectionBase {
public:
    using RelationCollectionBase::RelationCollectionBase;

    T* getFirst(ZQRC& rc) { return static_cast<T*>(getFirstBase(rc)); }
    T* getNext(ZQRC& rc) { return static_cast<T*>(getNextBase(rc)); }
};
