// sqluCSection::transfer: a tree of sections sent through a channel, or
// received into an existing tree. The shape travels first, one message per
// tree level (every link's member word, and an array's element count), so
// that the receiver can grow the children the sender had; then the data,
// one message per pass: pass 1 the fixed members of every section, pass 2
// the variable members of the two- and three-part sections (whose room the
// receiver allocated from what pass 1 announced), pass 3 those of the
// three-part sections.
#include <initializer_list>

#include "sqluCSection.h"
#include "sqluBlockCache.h"

struct sqluTransferDriver {
    sqluCSection* root;
    sqluSectionChannel* channel;
    uint32_t flags;
    sqluPtrList pass{}, processed{}, pending{}, next{}, visited{};

    bool receiving() const { return (flags & SQLU_CHANNEL_RECEIVE) != 0; }
    sqluSectionEntryList* entries() { return &root->m_entries; }
    int send() { return channel->transfer(flags, entries(), root->m_cache); }

    int initLists(SQLO_MEM_POOL pool) {
        for (sqluPtrList* l : {&pass, &processed, &pending, &next, &visited})
            if (const int rc = l->init(pool)) return rc;
        return 0;
    }
    void releaseLists() {
        for (sqluPtrList* l : {&pass, &processed, &pending, &next, &visited}) l->release();
    }

    // The member words of one section for this level's message. A child
    // already reached through another link travels once.
    int addMemberWords(sqluCSection* s) {
        for (const sqluPtrList::Node* n = s->m_members.first(); n; n = n->next) {
            auto* link = static_cast<sqluCSectionLink*>(n->item);
            link->m_shaped = false;
            if (sqluCSection* c = link->child()) {
                if (visited.contains(c)) continue;
                if (const int rc = visited.append(c)) return rc;
            }
            link->m_shaped = true;
            if (!receiving()) link->prepareWord();
            for (uint32_t j = 0, count = link->reachCount(); j < count; ++j)
                if (sqluCSection* c = link->reach(j)) c->setParent(s);
            if (const int rc = s->addEntry(entries(), 4, link->wordAddress())) return rc;
            if (link->isArray())
                if (const int rc = s->addEntry(entries(), 4, link->elementCountAddress())) return rc;
        }
        return 0;
    }

    // After a level's exchange: the receiver grows the announced children;
    // then every child that travelled through its link waits for the next
    // level.
    int queueChildren(sqluCSection* s) {
        for (const sqluPtrList::Node* n = s->m_members.first(); n; n = n->next) {
            auto* link = static_cast<sqluCSectionLink*>(n->item);
            if (!link->m_shaped) continue;
            if (receiving()) {
                if (const int rc = grow(s, link)) return rc;
                // A child of the receiver's own that the sender lacks
                // takes no part.
                if (!(link->word() & SQLU_LINK_PRESENT)) continue;
            }
            for (uint32_t j = 0, count = link->reachCount(); j < count; ++j) {
                sqluCSection* c = link->reach(j);
                if (!c || pending.contains(c)) continue;
                if (const int rc = pending.append(c)) return rc;
            }
        }
        return 0;
    }

    int grow(sqluCSection* s, sqluCSectionLink* link) {
        const uint32_t word = link->word();
        if (!(link->flags() & SQLU_LINK_MAY_CREATE) || !(word & SQLU_LINK_PRESENT)) return 0;
        if (link->isArray()) {
            if (link->elementCount() == 0 || link->elementCount() == link->holderCount()) return 0;
        } else if (link->isPresent() || !(word & SQLU_LINK_MAY_CREATE)) {
            return 0;
        }
        if (const int rc = link->createChild()) return rc;
        if (!link->isPresent()) return 0;
        link->setFlags(link->flags() | SQLU_LINK_OWNS_CHILD);
        for (uint32_t j = 0, count = link->reachCount(); j < count; ++j)
            if (sqluCSection* c = link->reach(j)) c->setParent(s);
        return 0;
    }

    int shape() {
        if (const int rc = pending.append(root)) return rc;
        if (const int rc = visited.append(root)) return rc;
        while (!pending.empty()) {
            entries()->count = 0;
            while (sqluCSection* s = static_cast<sqluCSection*>(pending.takeFirst())) {
                if (const int rc = addMemberWords(s)) return rc;
                if (const int rc = processed.append(s)) return rc;
            }
            if (const int rc = send()) return rc;
            while (sqluCSection* s = static_cast<sqluCSection*>(processed.takeFirst()))
                if (const int rc = queueChildren(s)) return rc;
        }
        return 0;
    }

    int dataPasses() {
        if (const int rc = pass.append(root)) return rc;
        for (int p = 1; !pass.empty(); ++p) {
            pending.clear();
            visited.clear();
            next.clear();
            entries()->count = 0;
            // Sections queued during this pass wait for the next one.
            for (uint32_t i = 0, n = pass.count(); i < n; ++i) {
                auto* s = static_cast<sqluCSection*>(pass.takeFirst());
                if (!pending.contains(s)) {
                    if (const int rc = pending.append(s)) return rc;
                    if (const int rc = s->beforePart(flags, p, &pending)) return rc;
                }
                if (!visited.contains(s)) {
                    if (const int rc = visited.append(s)) return rc;
                    if (const int rc = s->addPartEntries(flags, p, entries(), &pass, &visited)) return rc;
                }
                if (const int rc = processed.append(s)) return rc;
            }
            if (const int rc = send()) return rc;
            while (auto* s = static_cast<sqluCSection*>(processed.takeFirst())) {
                if (next.contains(s)) continue;
                if (const int rc = next.append(s)) return rc;
                if (const int rc = s->afterPart(flags, p, &next)) return rc;
            }
        }
        return 0;
    }
};

int sqluCSection::transfer(sqluSectionChannel* channel, uint32_t flags) {
    sqluBlockCache cache(m_pool);
    sqluTransferDriver d{.root = this, .channel = channel, .flags = flags};
    int rc = d.initLists(m_pool);
    bool begun = false;
    if (rc == 0) {
        m_cache = &cache;
        m_entries = {};
        rc = channel->transfer(flags | SQLU_CHANNEL_BEGIN, &m_entries, &cache);
        begun = rc == 0;
        if (begun && channel->stateWord() != 0) {
            rc = d.shape();
            if (rc == 0) rc = d.dataPasses();
        }
    }
    if (begun) {
        const int end = channel->transfer(flags | SQLU_CHANNEL_END, nullptr, nullptr);
        if (rc == 0) rc = end;
    }
    m_cache = nullptr;
    m_entries = {};  // its blocks were the cache's
    if (const int ended = cache.term(); rc == 0) rc = ended;
    d.releaseLists();
    return rc;
}
