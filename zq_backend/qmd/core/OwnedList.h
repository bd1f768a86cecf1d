// OwnedList<T>: a list of objects that it owns, as a metadata object keeps
// the results it hands to its callers: emptied or destroyed, it deletes the
// objects it holds. T must be complete where the list is emptied or destroyed.
#pragma once

#include <cstddef>

#include "ZQLIST.h"

template <class T>
class OwnedList : public ZQLIST<T*> {
public:
    OwnedList() = default;
    ~OwnedList() { destroyAll(); }
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;

    // Deletes the objects and empties the list.
    void destroyAll() {
        for (std::size_t i = 0; i < this->entries(); ++i) delete this->at(i);
        this->clear();
    }
};
