// The store rule that most classes share: create a new object (with a new
// object id), update an existing one; a failure is thrown.
#pragma once

#include "DIRBase.h"
#include "ZQRC.h"
#include "rulefailures.h"

template <class C>
ZQRC createOrUpdate(DIRBase*& this_obj, int isNew) {
    C& object = static_cast<C&>(*this_obj);
    throwIfFailed(isNew != 0 ? object.create(1) : object.update());
    return ZQRC();
}
