/*
 * Keeps a singly linked list threaded through the collections themselves, so a collection can be
 * in only one registry at a time.
 */
#include "RegisteredCollections.h"

#include "RelationCollectionBase.h"

RegisteredCollections::iterator& RegisteredCollections::iterator::operator++() {
    at_ = at_->nextRegistered_;
    return *this;
}

void RegisteredCollections::add(RelationCollectionBase* collection) {
    collection->nextRegistered_ = nullptr;
    if (last_)
        last_->nextRegistered_ = collection;
    else
        first_ = collection;
    last_ = collection;
}

void RegisteredCollections::remove(RelationCollectionBase* collection) {
    // Objects register a handful: a walk to the one before is short.
    RelationCollectionBase* before = nullptr;
    for (RelationCollectionBase* c = first_; c; before = c, c = c->nextRegistered_) {
        if (c != collection) continue;
        (before ? before->nextRegistered_ : first_) = c->nextRegistered_;
        // Removing the only collection leaves both ends null, so the next add starts afresh.
        if (last_ == c) last_ = before;
        // An iterator standing on this collection would now step to the end.
        c->nextRegistered_ = nullptr;
        return;
    }
}
