// The member links the section classes register: one child held by a
// pointer of its holder and created on demand, an array of children
// (pointer and count) created whole on receipt, and a child embedded in
// its holder, which is always there.
#pragma once

#include "sqluCSection.h"

// Creates the child of `*slot` when it is absent: storage from `pool`, the
// class constructed and initialised for the pool, its members reset; `*slot`
// is set only when all of that succeeded. 0 or the code.
template <class Child>
int sqluCreateChild(SQLO_MEM_POOL pool, Child** slot) {
    if (*slot) return 0;
    int rc = 0;
    void* storage = sqluAllocSection(sizeof(Child), pool, &rc);
    if (!storage) return rc;
    Child* child = new (storage) Child();
    if ((rc = child->init(pool)) != 0) {
        (void)child->term();
        (void)sqlofmblkEx(storage);
        return rc;
    }
    child->iResetMembers();
    *slot = child;
    return 0;
}

// One child, through the holder's pointer to it.
template <class Child>
class sqluChildLink final : public sqluCSectionLink {
public:
    sqluChildLink(SQLO_MEM_POOL pool, Child** slot, uint32_t flags = SQLU_LINK_MAY_CREATE)
        : sqluCSectionLink(pool, flags), m_slot(slot) {}
    sqluCSection* child() override { return *m_slot; }
    int createChild() override { return sqluCreateChild(m_pool, m_slot); }

private:
    Child** m_slot;
};

// A child link to `*slot` made from `pool` and registered with `owner`;
// `*out` gets it: 0 or a code.
template <class Child>
int sqluAddChildLink(sqluCSection* owner, SQLO_MEM_POOL pool, Child** slot, sqluCSectionLink** out) {
    void* storage = nullptr;
    if (const int rc = sqlogmblk(pool, sizeof(sqluChildLink<Child>), 0, &storage)) return rc;
    auto* l = new (storage) sqluChildLink<Child>(pool, slot);
    if (const int rc = owner->addMember(l)) {
        (void)sqlofmblkEx(storage);
        return rc;
    }
    *out = l;
    return 0;
}

// The holder's own child: made when absent and owned by its link, so that
// ending the holder frees the whole tree. 0 or the creation's code.
template <class Child>
int sqluOwnedChild(SQLO_MEM_POOL pool, sqluCSectionLink* link, Child** slot) {
    if (*slot) return 0;
    if (const int rc = sqluCreateChild(pool, slot)) return rc;
    link->setFlags(link->flags() | SQLU_LINK_OWNS_CHILD);
    return 0;
}

// A fresh child in `*slot`: an earlier one the link owns is ended and
// freed (one its maker owns is left to it), then a new one made and owned
// by the link. 0, the old child's `term` code (the old child stays), or
// the creation's code.
template <class Child>
int sqluFreshChild(SQLO_MEM_POOL pool, sqluCSectionLink* link, Child** slot) {
    if (*slot && (link->flags() & SQLU_LINK_OWNS_CHILD)) {
        if (const int rc = (*slot)->term()) return rc;
        (void)sqlofmblkEx(*slot);
    }
    *slot = nullptr;
    return sqluOwnedChild(pool, link, slot);
}

// An array of children, through the holder's pointer and count. A receiver
// creates it whole from the received count, which the class bounds: a count
// above `limit` ends the transfer with `limitCode`.
template <class Child>
class sqluArrayLink final : public sqluCSectionLink {
public:
    sqluArrayLink(SQLO_MEM_POOL pool, Child** array, uint32_t* count, uint32_t limit, int limitCode)
        : sqluCSectionLink(pool, SQLU_LINK_MAY_CREATE | SQLU_LINK_ARRAY),
          m_array(array),
          m_count(count),
          m_limit(limit),
          m_limitCode(limitCode) {}
    sqluCSection* child() override { return *m_array; }
    sqluCSection* element(uint32_t j) override { return *m_array && j < *m_count ? &(*m_array)[j] : nullptr; }
    uint32_t holderCount() const override { return *m_count; }
    void prepareWord() override {
        sqluCSectionLink::prepareWord();
        m_elementCount = *m_count;
    }
    int createChild() override;

private:
    Child** m_array;
    uint32_t* m_count;
    uint32_t m_limit;
    int m_limitCode;
};

template <class Child>
int sqluArrayLink<Child>::createChild() {
    const uint32_t n = m_elementCount;
    if (n > m_limit) return m_limitCode;
    if (*m_array) return m_limitCode;  // an array of the holder's own, of another count
    int rc = 0;
    void* storage = sqluAllocSection(sizeof(Child) * n, m_pool, &rc);
    if (!storage) return rc;
    Child* array = static_cast<Child*>(storage);
    for (uint32_t j = 0; j < n; ++j) {
        Child* child = new (&array[j]) Child();
        if ((rc = child->init(m_pool)) == 0) {
            child->iResetMembers();
            continue;
        }
        for (uint32_t i = 0; i <= j; ++i) (void)array[i].term();
        (void)sqlofmblkEx(storage);
        return rc;
    }
    *m_array = array;
    *m_count = n;
    return 0;
}

// A child embedded in its holder: it always exists and is never created.
class sqluFixedLink final : public sqluCSectionLink {
public:
    sqluFixedLink(SQLO_MEM_POOL pool, sqluCSection* child) : sqluCSectionLink(pool, 0), m_child(child) {}
    int isPresent() override { return 1; }
    sqluCSection* child() override { return m_child; }

private:
    sqluCSection* m_child;
};
