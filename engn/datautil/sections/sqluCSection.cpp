// The section base and its two- and three-part refinements: set-up, reset,
// end, member links, entries and the per-pass hooks of a transfer.
#include "sqluCSection.h"

namespace {

bool receiving(uint32_t flags) { return (flags & SQLU_CHANNEL_RECEIVE) != 0; }

// Reads a tree from a flat buffer, message after message.
class FlatReader final : public sqluSectionChannel {
public:
    FlatReader(const void* buffer, uint64_t size, uint64_t at)
        : m_bytes(static_cast<const uint8_t*>(buffer)), m_size(size), m_at(at) {}
    int transfer(uint32_t flags, const sqluSectionEntryList* list, sqluBlockSource*) override {
        // BEGIN and END calls take no bytes from the buffer, so the cursor moves only for the
        // messages between them.
        if (flags & (SQLU_CHANNEL_BEGIN | SQLU_CHANNEL_END)) return 0;
        const uint64_t n = sqlusSumLengths(list);
        // Testing `m_at` first keeps the subtraction from wrapping, and subtracting avoids an
        // overflow in `m_at + n`. With 100 bytes and the cursor at 90, a message of 20 is refused
        // because only 10 remain.
        if (m_at > m_size || n > m_size - m_at) return m_error = SQLU_SECTION_RC_NO_NODE;
        if (const int rc = sqlusCopyIn(list, n, m_bytes + m_at)) return m_error = rc;
        // Moved only after a complete copy, so a failed message leaves the cursor at its own
        // start.
        m_at += n;
        return 0;
    }
    int32_t lastError() const override { return m_error; }
    uint64_t at() const { return m_at; }

private:
    const uint8_t* m_bytes;
    uint64_t m_size, m_at;
    int32_t m_error = 0;
};

sqluCSectionLink* linkOf(const sqluPtrList::Node* n) { return static_cast<sqluCSectionLink*>(n->item); }

}  // namespace

// The word is rebuilt from the flags each time, so presence found earlier does not linger: flags
// 0x2 give 0xA with a child and 0x2 without.
void sqluCSectionLink::prepareWord() { m_word = m_flags | (isPresent() ? SQLU_LINK_PRESENT : 0); }

void* sqluAllocSection(size_t size, SQLO_MEM_POOL pool, int* code) {
    void* storage = nullptr;
    *code = sqlogmblk(pool, size ? size : 1, 0, &storage);
    return *code == 0 ? storage : nullptr;
}

// The result is inverted against the usual codes: 1 is success. The function itself does not free
// the section's storage.
int sqluReleaseSection(sqluCSection* section) { return section->term() == 0 ? 1 : 0; }

int sqluCSection::init(SQLO_MEM_POOL pool) {
    // A section moved to another pool first gives back what it holds.
    if (!m_members.empty() || !m_owned.empty()) (void)term();
    // Set before `iInitMembers`, because links and owned blocks made in that hook are allocated
    // from `m_pool`.
    m_pool = pool;
    m_members.release();
    m_owned.release();
    m_entries = {};
    m_cache = nullptr;
    m_parent = nullptr;
    // The hook registers the links, so it has to run before the loop that initialises the children
    // behind them.
    if (const int rc = iInitMembers(pool)) return rc;
    for (const sqluPtrList::Node* n = m_members.first(); n; n = n->next) {
        sqluCSectionLink* link = linkOf(n);
        if (!link->isPresent()) continue;
        for (uint32_t j = 0, count = link->reachCount(); j < count; ++j)
            if (sqluCSection* c = link->reach(j))
                if (const int rc = c->init(pool)) return rc;
    }
    return 0;
}

// The section's own members are reset first, so the walk sees the children as that hook left them.
// Links and owned blocks stay. No visited list is kept here, so the links must not form a cycle.
int sqluCSection::resetTree() {
    iResetMembers();
    for (const sqluPtrList::Node* n = m_members.first(); n; n = n->next) {
        sqluCSectionLink* link = linkOf(n);
        if (!link->isPresent()) continue;
        for (uint32_t j = 0, count = link->reachCount(); j < count; ++j)
            if (sqluCSection* c = link->reach(j)) (void)c->resetTree();
    }
    return 0;
}

int sqluCSection::term() {
    while (!m_members.empty()) {
        sqluCSectionLink* link = static_cast<sqluCSectionLink*>(m_members.takeFirst());
        // Children the owner made are left alone; only their link goes. For an owned array each
        // element is ended first, then the one block holding them is freed once.
        if (link->child() && (link->flags() & SQLU_LINK_OWNS_CHILD)) {
            for (uint32_t j = 0, count = link->reachCount(); j < count; ++j)
                if (sqluCSection* c = link->reach(j)) (void)c->term();
            (void)sqlofmblkEx(link->childBlock());
        }
        (void)sqlofmblkEx(link);
    }
    m_members.release();
    // Runs after the links are gone but before the owned blocks are freed, so the hook can still
    // read buffers from `allocOwned`. Its code is returned only after the remaining clean-up is
    // done.
    const int rc = iTermMembers();
    m_entries = {};
    while (!m_owned.empty()) (void)sqlofmblkEx(m_owned.takeFirst());
    m_owned.release();
    return rc;
}

int sqluCSection::addMember(sqluCSectionLink* link) {
    // Done even for a link already registered, so adding it again gives this section as parent to
    // children attached since.
    for (uint32_t j = 0, count = link->reachCount(); j < count; ++j)
        if (sqluCSection* c = link->reach(j)) c->setParent(this);
    if (!m_members.ready())
        if (const int rc = m_members.init(m_pool)) return rc;
    // `term` frees each listed link, so one listed twice would be freed twice.
    if (m_members.contains(link)) return 0;
    return m_members.append(link);
}

int sqluCSection::addEntry(sqluSectionEntryList* list, int32_t length, void* address) {
    // Negative lengths must stop here: cast to unsigned below, -1 would become 4294967295.
    if (length <= 0 || !address) return 0;
    // The transfer's block source lies with the root.
    for (sqluCSection* s = this; s; s = s->m_parent)
        if (s->m_cache) return sqluAppendEntry(list, s->m_cache, uint32_t(length), address);
    return SQLU_SECTION_RC_NO_NODE;
}

int sqluCSection::allocOwned(size_t size, void** block) {
    *block = nullptr;
    if (!m_owned.ready())
        if (const int rc = m_owned.init(m_pool)) return rc;
    if (const int rc = sqlogmblk(m_pool, size ? size : 1, 0, block)) return rc;
    // A block that is not on the list would never be freed by `term`, so it goes back to the pool
    // at once.
    if (const int rc = m_owned.append(*block)) {
        (void)sqlofmblkEx(*block);
        *block = nullptr;
        return rc;
    }
    return 0;
}

// Walks depth first: if A links B and C, and B links D, the list becomes B, D, C. Entries carry
// only lengths and addresses, so sender and receiver must register their links in the same order
// for the bytes to match.
template <class Call>
int sqluCSection::forChildren(uint32_t flags, sqluPtrList* list, Call call) {
    for (const sqluPtrList::Node* n = m_members.first(); n; n = n->next) {
        sqluCSectionLink* link = linkOf(n);
        if (!link->child()) continue;
        // A receiver takes only the children the sender had.
        if (receiving(flags) && !(link->word() & SQLU_LINK_PRESENT)) continue;
        for (uint32_t j = 0, count = link->reachCount(); j < count; ++j) {
            sqluCSection* c = link->reach(j);
            // A child reached through two links is handled once per list, which also ends the
            // recursion on a cycle.
            if (!c || list->contains(c)) continue;
            // Listed before the call, since the call recurses with the same list and could meet
            // this child again.
            if (const int rc = list->append(c)) return rc;
            if (const int rc = call(c)) return rc;
        }
    }
    return 0;
}

int sqluCSection::beforePart(uint32_t flags, int pass, sqluPtrList* pending) {
    if (pass != 1) return 0;
    if (const int rc = iBeforePart1(flags)) return rc;
    return forChildren(flags, pending, [&](sqluCSection* c) { return c->beforePart(flags, pass, pending); });
}

// The base section does not put itself on `passQueue`, as it has nothing to add after pass 1.
int sqluCSection::addPartEntries(uint32_t flags, int pass, sqluSectionEntryList* entries, sqluPtrList* passQueue,
                                 sqluPtrList* visited) {
    if (pass != 1) return 0;
    if (const int rc = iAddPart1(entries)) return rc;
    return forChildren(flags, visited,
                       [&](sqluCSection* c) { return c->addPartEntries(flags, pass, entries, passQueue, visited); });
}

int sqluCSection::afterPart(uint32_t flags, int pass, sqluPtrList* next) {
    if (pass != 1) return 0;
    if (const int rc = iAfterPart1(flags)) return rc;
    return forChildren(flags, next, [&](sqluCSection* c) { return c->afterPart(flags, pass, next); });
}

int sqluCSection::unpack(const void* buffer, uint64_t size) {
    if (!buffer) return resetTree();
    // `size` counts from the start of the buffer, not from the cursor. If one tree used 40 bytes,
    // the next `unpack` with the same buffer and size reads from byte 40.
    FlatReader reader(buffer, size, m_readCursor);
    const int rc = transfer(&reader, SQLU_TRANSFER_RECEIVE_DATA);
    m_readCursor = reader.at();
    return rc;
}

int sqluCSection::reset(const void* buffer, uint64_t size) {
    const int rc = unpack(buffer, size);
    // Set back on failure too, so the next `unpack` starts at the beginning of its buffer.
    m_readCursor = 0;
    return rc;
}

// ----------------------------------------------------------------- two-part

int sqluCTwoPartSection::init(SQLO_MEM_POOL pool) {
    const int rc = sqluCSection::init(pool);
    m_part2Prepared = 0;
    return rc;
}

int sqluCTwoPartSection::resetTree() {
    // Lets the next receive run `iPreparePart2` again, as its sizes may differ from the last ones.
    m_part2Prepared = 0;
    return sqluCSection::resetTree();
}

int sqluCTwoPartSection::beforePart(uint32_t flags, int pass, sqluPtrList* pending) {
    // Pass 2 does not descend to the children: those with a second part put themselves on the
    // queue in pass 1.
    return pass == 2 ? iBeforePart2(flags) : sqluCSection::beforePart(flags, pass, pending);
}

int sqluCTwoPartSection::addPartEntries(uint32_t flags, int pass, sqluSectionEntryList* entries,
                                        sqluPtrList* passQueue, sqluPtrList* visited) {
    if (pass == 2) return iAddPart2(entries);
    if (pass != 1) return 0;
    if (const int rc = iAddPart1(entries)) return rc;
    // Queued between its own entries and its children's, so a parent comes before its children in
    // pass 2 as well.
    if (const int rc = passQueue->append(this)) return rc;  // again in pass 2
    return forChildren(flags, visited,
                       [&](sqluCSection* c) { return c->addPartEntries(flags, pass, entries, passQueue, visited); });
}

int sqluCTwoPartSection::afterPart(uint32_t flags, int pass, sqluPtrList* next) {
    if (pass == 2) return iAfterPart2(flags);
    // A sender needs no preparation. The preparation runs before `iAfterPart1`, so it must work
    // from the values as received, not from anything that hook derives.
    if (pass == 1 && receiving(flags) && !m_part2Prepared) {
        // The variable members' room, from the sizes pass 1 brought.
        if (const int rc = iPreparePart2(flags)) return rc;
        // Set only after success, so a failed preparation is tried again.
        m_part2Prepared = 1;
    }
    return sqluCSection::afterPart(flags, pass, next);
}

// --------------------------------------------------------------- three-part

int sqluCThreePartSection::init(SQLO_MEM_POOL pool) {
    const int rc = sqluCTwoPartSection::init(pool);
    m_part3Prepared = 0;
    return rc;
}

int sqluCThreePartSection::resetTree() {
    m_part3Prepared = 0;
    return sqluCTwoPartSection::resetTree();
}

int sqluCThreePartSection::beforePart(uint32_t flags, int pass, sqluPtrList* pending) {
    return pass == 3 ? iBeforePart3(flags) : sqluCTwoPartSection::beforePart(flags, pass, pending);
}

int sqluCThreePartSection::addPartEntries(uint32_t flags, int pass, sqluSectionEntryList* entries,
                                          sqluPtrList* passQueue, sqluPtrList* visited) {
    if (pass == 3) return iAddPart3(entries);
    // Pass 1 takes the two-part route, which queues the section for pass 2; pass 2 queues it below
    // for pass 3, and pass 3 queues nothing more.
    if (pass != 2) return sqluCTwoPartSection::addPartEntries(flags, pass, entries, passQueue, visited);
    if (const int rc = iAddPart2(entries)) return rc;
    return passQueue->append(this);  // again in pass 3
}

int sqluCThreePartSection::afterPart(uint32_t flags, int pass, sqluPtrList* next) {
    if (pass == 3) return iAfterPart3(flags);
    // Same order as for part 2: room for part 3 is made from what pass 2 brought, before
    // `iAfterPart2` runs through the call below.
    if (pass == 2 && receiving(flags) && !m_part3Prepared) {
        if (const int rc = iPreparePart3(flags)) return rc;
        m_part3Prepared = 1;
    }
    return sqluCTwoPartSection::afterPart(flags, pass, next);
}
