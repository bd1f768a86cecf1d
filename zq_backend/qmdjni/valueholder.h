// The native object behind QMDDIRString and QMDDIRBinary: the library's long
// text or binary value (DIRString, DIRBinary) and its owner, whose id keys
// the value's rows. The owner is kept by its handle in the binding's table
// as well as by address: an owner that the GUI or the library has freed
// since setOwner retired its handle, so a native that would reach the
// database through it finds no owner and refuses (3106) instead of reading
// freed memory. With no owner set at all the same holds: the library keys
// every read and write by the owner's id. A value already in memory is
// read, and an unchanged one stored, without the owner.
#pragma once

#include <jni.h>

#include "DIRBase.h"
#include "peers.h"
#include "qmdfailure.h"

namespace qmdjni {

template <class V>
class ValueHolder {
public:
    V value;

    // A null owner clears it. The owner came in through a live wrapper, so
    // put finds the handle it has.
    void setOwner(DIRBase* owner) {
        ownerHandle_ = owner ? peers().put(owner) : 0;
        value.setOwner(owner);
    }

    // The value, for a member that reaches the database through the owner
    // when needed: throws the library's 3106 then when the owner is unset or gone.
    V& withOwner(const char* method, bool needed = true) {
        DIRBase* owner = peers().get<DIRBase>(ownerHandle_);
        value.setOwner(owner);
        if (!owner && needed) throw qmd::failure(qmd::kNullObject, qmd::kObjectsModule, method);
        return value;
    }
    // The same for a read (needed until the value is loaded) and a write
    // (needed for a changed value).
    V& toRead(const char* method) { return withOwner(method, !value.isLoaded()); }
    V& toStore(const char* method) { return withOwner(method, value.isChanged()); }

private:
    jint ownerHandle_ = 0;
};

}  // namespace qmdjni
