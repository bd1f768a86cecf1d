#include "RelationElement.h"

#include "DIRBase.h"
#include "RelationCollectionBase.h"
#include "objectlifetime.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

// Either may be null: no target is an element of no id, and without a
// collection there is no symmetric side to keep in step.
RelationElement::RelationElement(DIRBase* target, RelationCollectionBase* parent)
    : id_(target ? target->getDIRId() : DIRId()), target_(target), parent_(parent) {}

RelationElement::~RelationElement() {
    objectEnds(this);
    releaseTarget();
}

void RelationElement::releaseTarget() {
    // A linked object of somebody else's outlives this element: it must not
    // keep a link back to this collection's owner, which may go first.
    if (target_ && ownedFlag_ == 0) setSymmetricNull();
    // Forgotten before it is destroyed: its collections reach back into this
    // element's collection while they go.
    DIRBase* target = target_;
    const bool owned = ownedFlag_ != 0;
    target_ = nullptr;
    ownedFlag_ = 0;
    if (owned) delete target;
}

DIRBase* RelationElement::getValue(ZQRC& rc) {
    QmdTrace trace("RelationElement::getValue");
    if (target_) return target_;
    // Without a collection the element knows no kind to load its id as.
    if (!parent_) {
        rc = qmd::failure(qmd::kNullObject, qmd::kRelationsModule, "RelationElement::getValue");
        return nullptr;
    }
    DIRBase* object = DIRBase::retrieveIdBase(id_, parent_->getTargetType(), rc);
    if (rc != 0) {
        delete object;
        return nullptr;
    }
    target_ = object;
    ownedFlag_ = 1;
    RelationCollectionBase* symmetric = parent_->symmetricIn(object);
    if (!symmetric) return object;
    DIRBase* owner = parent_->getOwner();
    const DIRId ownerId = owner->getDIRId();
    RelationElement* back = nullptr;
    if (symmetric->isSingleTarget()) {
        symmetric->unload();
        symmetric->state_ = RelationCollectionBase::Changed;
    } else {
        back = symmetric->getElement(ownerId);
    }
    if (!back) {
        symmetric->forget();
        symmetric->elements_.push_back(std::make_unique<RelationElement>(ownerId, symmetric));
        back = symmetric->elements_.back().get();
    }
    back->releaseTarget();
    back->target_ = owner;  // the owner belongs to its own holder
    return object;
}

void RelationElement::setSymmetricNull() {
    if (!target_ || !parent_) return;
    RelationCollectionBase* symmetric = parent_->symmetricIn(target_);
    if (!symmetric) return;
    DIRBase* owner = parent_->getOwner();
    RelationElement* back = symmetric->getElement(owner->getDIRId());
    // Only a link to the owner itself is cut, and only one that does not own
    // it: an element that loaded the owner keeps it (and deletes it in time),
    // whatever the owner's own collections let go of.
    if (back && back->target_ == owner && back->ownedFlag_ == 0) back->target_ = nullptr;
}
