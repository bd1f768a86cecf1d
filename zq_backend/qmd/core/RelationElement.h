// RelationElement: one related object of a relation collection: its id, and
// the object itself once it is loaded (lazily, by id and the collection's
// kind) or linked. An element destroys the object only when it loaded it
// itself (ownedFlag 1).
#pragma once

#include "DIRId.h"
#include "ZQRC.h"

class DIRBase;
class RelationCollectionBase;

class RelationElement {
public:
    RelationElement() = default;
    RelationElement(const DIRId& id, RelationCollectionBase* parent) : id_(id), parent_(parent) {}
    // Linked to an object of somebody else's; either may be null (no
    // target: no id; no collection: nothing symmetric to keep in step).
    RelationElement(DIRBase* target, RelationCollectionBase* parent);
    ~RelationElement();
    RelationElement(const RelationElement&) = delete;
    RelationElement& operator=(const RelationElement&) = delete;

    DIRId getId() const { return id_; }
    // The related object, loaded on first use (DIRBase::retrieveIdBase) and
    // then owned by the element; the symmetric collection in the loaded
    // object is pointed back at the collection's owner. Null with the
    // failure in rc when the load fails; the next call tries again. An element
    // of no collection loads nothing (3106).
    DIRBase* getValue(ZQRC& rc);
    // Unlinks the collection's owner from the related object's symmetric collection.
    void setSymmetricNull();

private:
    friend class RelationCollectionBase;

    // Destroys the related object when the element owns it; forgets it in any case.
    void releaseTarget();

    DIRId id_;
    DIRBase* target_ = nullptr;
    int ownedFlag_ = 0;
    int seenFlag_ = 0;
    RelationCollectionBase* parent_ = nullptr;
};
