// The parameter sections: a block of members wrapped in a shell that knows,
// through a few virtual hooks, which members travel and which child
// sections hang below it, so that a whole tree can be sent through a
// channel (the control file's stream, the partitioned load's channel) and
// rebuilt on the other side. The virtual slots keep their order; the
// second name beside each is the same operation in the load parameters'
// terms.
//
// Every allocation of a section (its links, its lists, its buffers) comes
// from the pool `init` received. Children created by a receiving transfer
// belong to their links and end with the parent; children the owner made
// stay the owner's. The bytes that travel are the host's own layout: they
// mean the same only between builds of one binary.
#pragma once

#include <new>
#include <stdint.h>

#include "sqlomem.h"
#include "sqluPtrList.h"
#include "sqluSectionChannel.h"

class sqluCSection;

// Link flags and the member word's presence bit.
#define SQLU_LINK_MAY_CREATE 0x2u   // the receiver may create the child
#define SQLU_LINK_OWNS_CHILD 0x4u   // created on receipt: the link ends and frees it
#define SQLU_LINK_PRESENT 0x8u      // in the member word: the child exists
#define SQLU_LINK_ARRAY 0x10u       // an array of children

// The link from a section to one child, or to an array of children.
class sqluCSectionLink {
public:
    sqluCSectionLink(SQLO_MEM_POOL pool, uint32_t flags) : m_pool(pool), m_flags(flags) {}

    virtual int isPresent() { return child() != nullptr; }  // 0 (exists)
    virtual sqluCSection* child() = 0;                       // 1
    virtual void* childBlock() { return child(); }           // 2: what is freed for the child
    virtual int createChild() { return 0; }                  // 3: on the receiving side
    virtual uint32_t* wordAddress() { return &m_word; }      // 4 (presenceWordAddress)
    virtual void prepareWord();                              // 5 (computePresence)
    virtual void reserved6() {}                              // 6
    virtual sqluCSection* element(uint32_t) { return nullptr; }  // 7: array links

    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }
    uint32_t word() const { return m_word; }
    bool isArray() const { return (m_flags & SQLU_LINK_ARRAY) != 0; }
    // Array links: the count that travels, and the holder's own count.
    uint32_t* elementCountAddress() { return &m_elementCount; }
    uint32_t elementCount() const { return m_elementCount; }
    virtual uint32_t holderCount() const { return 0; }
    // The children the link reaches: one, or every element.
    uint32_t reachCount() { return isArray() ? (child() ? holderCount() : 0) : (child() ? 1 : 0); }
    sqluCSection* reach(uint32_t j) { return isArray() ? element(j) : child(); }

    // Set by the shape phase when this link's child travels through it.
    bool m_shaped = false;

protected:
    ~sqluCSectionLink() = default;
    SQLO_MEM_POOL m_pool;
    int32_t m_ownedByPool = 1;
    uint32_t m_flags;
    uint32_t m_word = 0;
    uint32_t m_reserved = 0;
    uint32_t m_elementCount = 0;
};

// The working lists a transfer hands the sections.
struct sqluTransferLists;

class sqluCSection {
public:
    sqluCSection() = default;

    virtual int init(SQLO_MEM_POOL pool);  // 0 (init)
    virtual int resetTree();               // 1 (reset)
    virtual int term();                    // 2 (destroy)
    // 3 (prepare), 4 (collect), 5 (complete): one pass of a transfer.
    virtual int beforePart(uint32_t flags, int pass, sqluPtrList* pending);
    virtual int addPartEntries(uint32_t flags, int pass, sqluSectionEntryList* entries, sqluPtrList* passQueue,
                               sqluPtrList* visited);
    virtual int afterPart(uint32_t flags, int pass, sqluPtrList* next);
    virtual int iInitMembers(SQLO_MEM_POOL) { return 0; }      // 6 (registerChildren)
    virtual void iResetMembers() {}                            // 7 (resetBlock)
    virtual int iTermMembers() { return 0; }                   // 8 (freeBuffers)
    virtual int iBeforePart1(uint32_t) { return 0; }           // 9 (prepareFixed)
    virtual int iAddPart1(sqluSectionEntryList*) { return 0; } // 10 (addFixedTriplets)
    virtual int iAfterPart1(uint32_t) { return 0; }            // 11 (completeFixed)

    // Registers a member link (once); the link's child gets this section as
    // its parent. 0 or SQLU_SECTION_RC_NO_NODE.
    int addMember(sqluCSectionLink* link);
    // Makes a link of type L from the pool and registers it: 0 or a code.
    template <class L, class... A>
    int newMember(A&&... args);
    // Appends (length, address) to a transfer's list; a length of 0 or less
    // or a null address adds nothing. 0, the block source's code or
    // SQLU_SECTION_RC_NO_NODE.
    int addEntry(sqluSectionEntryList* list, int32_t length, void* address);
    int addTriplet(sqluSectionEntryList* list, int32_t length, void* address) { return addEntry(list, length, address); }
    // A block of the section's pool that `term` frees: 0 or the pool's code.
    int allocOwned(size_t size, void** block);

    // Sends this tree through the channel, or receives one into it (flags
    // SQLU_TRANSFER_*): 0 or the first code of a hook, a link, the channel
    // or the pool.
    int transfer(sqluSectionChannel* channel, uint32_t flags);
    // Receives the tree from a flat buffer from the read cursor on (a null
    // buffer resets the tree instead): 0 or a code. `reset` does the same
    // and then sets the read cursor back to 0.
    int unpack(const void* buffer, uint64_t size);
    int reset(const void* buffer, uint64_t size);
    uint64_t readCursor() const { return m_readCursor; }

    SQLO_MEM_POOL pool() const { return m_pool; }
    sqluCSection* parent() const { return m_parent; }
    void setParent(sqluCSection* parent) { m_parent = parent; }
    const sqluPtrList& members() const { return m_members; }

protected:
    ~sqluCSection() = default;
    // The children of this section for a pass: each present child not yet
    // on `list` is put there and gets `call`.
    template <class Call>
    int forChildren(uint32_t flags, sqluPtrList* list, Call call);

private:
    friend struct sqluTransferDriver;
    SQLO_MEM_POOL m_pool = nullptr;
    sqluPtrList m_members;
    sqluSectionEntryList m_entries;  // the root's list during a transfer
    sqluPtrList m_owned;
    sqluBlockSource* m_cache = nullptr;
    sqluCSection* m_parent = nullptr;
    uint64_t m_readCursor = 0;
};

// A section whose variable members travel in a second pass, allocated on the
// receiving side from what the first pass announced.
class sqluCTwoPartSection : public sqluCSection {
public:
    int init(SQLO_MEM_POOL pool) override;
    int resetTree() override;
    int beforePart(uint32_t flags, int pass, sqluPtrList* pending) override;
    int addPartEntries(uint32_t flags, int pass, sqluSectionEntryList* entries, sqluPtrList* passQueue,
                       sqluPtrList* visited) override;
    int afterPart(uint32_t flags, int pass, sqluPtrList* next) override;
    virtual int iPreparePart2(uint32_t) { return 0; }           // 12 (allocVariable; once per reset)
    virtual int iBeforePart2(uint32_t) { return 0; }            // 13 (prepareVariable)
    virtual int iAddPart2(sqluSectionEntryList*) { return 0; }  // 14 (addVariableTriplets)
    virtual int iAfterPart2(uint32_t) { return 0; }             // 15 (completeVariable)
    bool part2Prepared() const { return m_part2Prepared != 0; }

protected:
    ~sqluCTwoPartSection() = default;
    int32_t m_part2Prepared = 0;
};

// A section with a third pass for data whose size only the second makes
// known.
class sqluCThreePartSection : public sqluCTwoPartSection {
public:
    int init(SQLO_MEM_POOL pool) override;
    int resetTree() override;
    int beforePart(uint32_t flags, int pass, sqluPtrList* pending) override;
    int addPartEntries(uint32_t flags, int pass, sqluSectionEntryList* entries, sqluPtrList* passQueue,
                       sqluPtrList* visited) override;
    int afterPart(uint32_t flags, int pass, sqluPtrList* next) override;
    virtual int iPreparePart3(uint32_t) { return 0; }           // 16 (allocExtra; once per reset)
    virtual int iBeforePart3(uint32_t) { return 0; }            // 17 (prepareExtra)
    virtual int iAddPart3(sqluSectionEntryList*) { return 0; }  // 18 (addExtraTriplets)
    virtual int iAfterPart3(uint32_t) { return 0; }             // 19 (completeExtra)
    bool part3Prepared() const { return m_part3Prepared != 0; }

protected:
    ~sqluCThreePartSection() = default;
    int32_t m_part3Prepared = 0;
};

// Storage for a section of `size` bytes from `pool`: null with `*code` set
// when none can be had.
void* sqluAllocSection(size_t size, SQLO_MEM_POOL pool, int* code);

// The release every section class offers: `term`; 1 when it answered 0,
// else 0.
int sqluReleaseSection(sqluCSection* section);

template <class L, class... A>
int sqluCSection::newMember(A&&... args) {
    void* storage = nullptr;
    if (const int rc = sqlogmblk(m_pool, sizeof(L), 0, &storage)) return rc;
    L* link = new (storage) L(m_pool, static_cast<A&&>(args)...);
    if (const int rc = addMember(link)) {
        (void)sqlofmblkEx(storage);
        return rc;
    }
    return 0;
}
