// Test sections of every kind for the section transfer's tests and its
// fuzz target: a root with a single child, a two-part child with a child of
// its own, an array of three-part children, one embedded child reached
// through two links, and a child whose link may not create it. Every
// length and count a receiver reads is bounded before anything is
// allocated for it.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "sqluSectionLinks.h"

namespace sectiontest {

constexpr int kTooLong = int(0x870F00EE);  // the classes' code for a length or count past its bound
constexpr uint32_t kMaxBytes = 4096;
constexpr uint32_t kMaxThrees = 8;

struct Leaf final : sqluCSection {
    int32_t number = 0;
    char text[12] = {};
    void iResetMembers() override {
        number = 0;
        std::memset(text, 0, sizeof text);
    }
    int iAddPart1(sqluSectionEntryList* e) override {
        if (int rc = addEntry(e, 4, &number)) return rc;
        return addEntry(e, sizeof text, text);
    }
};

// A buffer of `length` bytes of the section's pool.
inline int takeBytes(sqluCSection* s, uint32_t length, char** data) {
    *data = nullptr;
    if (length > kMaxBytes) return kTooLong;
    if (length == 0) return 0;
    return s->allocOwned(length, reinterpret_cast<void**>(data));
}

struct Two final : sqluCTwoPartSection {
    uint32_t length = 0;
    char* data = nullptr;
    Leaf* inner = nullptr;
    int iInitMembers(SQLO_MEM_POOL) override { return newMember<sqluChildLink<Leaf>>(&inner); }
    void iResetMembers() override {
        length = 0;
        data = nullptr;
    }
    int iAddPart1(sqluSectionEntryList* e) override { return addEntry(e, 4, &length); }
    int iPreparePart2(uint32_t) override { return takeBytes(this, length, &data); }
    int iAddPart2(sqluSectionEntryList* e) override { return addEntry(e, int32_t(length), data); }
};

struct Three final : sqluCThreePartSection {
    uint32_t n1 = 0, n2 = 0;
    char *b1 = nullptr, *b2 = nullptr;
    void iResetMembers() override {
        n1 = n2 = 0;
        b1 = b2 = nullptr;
    }
    int iAddPart1(sqluSectionEntryList* e) override { return addEntry(e, 4, &n1); }
    int iPreparePart2(uint32_t) override { return takeBytes(this, n1, &b1); }
    int iAddPart2(sqluSectionEntryList* e) override {
        if (int rc = addEntry(e, int32_t(n1), b1)) return rc;
        return addEntry(e, 4, &n2);
    }
    int iPreparePart3(uint32_t) override { return takeBytes(this, n2, &b2); }
    int iAddPart3(sqluSectionEntryList* e) override { return addEntry(e, int32_t(n2), b2); }
};

struct Root final : sqluCSection {
    uint64_t id = 0;
    Leaf* leaf = nullptr;
    Two* two = nullptr;
    Three* threes = nullptr;
    uint32_t threeCount = 0;
    Leaf common;          // reached through two links
    Leaf* fixed = nullptr;  // its link may not create it
    int iInitMembers(SQLO_MEM_POOL) override {
        if (int rc = newMember<sqluChildLink<Leaf>>(&leaf)) return rc;
        if (int rc = newMember<sqluChildLink<Two>>(&two)) return rc;
        if (int rc = newMember<sqluArrayLink<Three>>(&threes, &threeCount, kMaxThrees, kTooLong)) return rc;
        if (int rc = newMember<sqluFixedLink>(static_cast<sqluCSection*>(&common))) return rc;
        if (int rc = newMember<sqluFixedLink>(static_cast<sqluCSection*>(&common))) return rc;
        return newMember<sqluChildLink<Leaf>>(&fixed, 0u);
    }
    void iResetMembers() override { id = 0; }
    int iTermMembers() override { return common.term(); }
    int iAddPart1(sqluSectionEntryList* e) override { return addEntry(e, 8, &id); }
};

// Copies a text into a leaf.
inline void setLeaf(Leaf* leaf, int32_t number, const char* text) {
    leaf->number = number;
    std::strncpy(leaf->text, text, sizeof leaf->text);
}

inline int setBytes(sqluCSection* s, const std::string& bytes, uint32_t* length, char** data) {
    *length = uint32_t(bytes.size());
    if (int rc = takeBytes(s, *length, data)) return rc;
    if (*length) std::memcpy(*data, bytes.data(), bytes.size());
    return 0;
}

// A channel that records every message and plays recorded ones back to a
// receiver: a message shorter than what the receiver asks fails; what a
// receiver does not ask of a message stays unread.
class MemoryChannel final : public sqluSectionChannel {
public:
    struct Message {
        uint32_t flags = 0;
        std::vector<unsigned char> bytes;
    };
    std::vector<Message> messages;            // every call, in order
    std::deque<std::vector<unsigned char>> toReceive;
    std::vector<uint64_t> asked;              // what each receive asked for
    int32_t state = 1;
    int32_t error = 0;

    int transfer(uint32_t flags, const sqluSectionEntryList* list, sqluBlockSource*) override {
        Message m{flags, {}};
        const bool data = !(flags & (SQLU_CHANNEL_BEGIN | SQLU_CHANNEL_END));
        if (data && (flags & SQLU_CHANNEL_SEND)) {
            m.bytes.resize(size_t(sqlusSumLengths(list)));
            if (int rc = sqlusCopyOut(list, m.bytes.size(), m.bytes.data())) return error = rc;
        }
        if (data && (flags & SQLU_CHANNEL_RECEIVE)) {
            asked.push_back(sqlusSumLengths(list));
            if (toReceive.empty()) return error = SQLU_SECTION_RC_NO_NODE;
            m.bytes = std::move(toReceive.front());
            toReceive.pop_front();
            if (int rc = sqlusCopyIn(list, m.bytes.size(), m.bytes.data())) return error = rc;
        }
        messages.push_back(std::move(m));
        return 0;
    }
    int32_t stateWord() override { return state; }
    int32_t lastError() const override { return error; }

    // The data messages sent, to be played to a receiver.
    std::deque<std::vector<unsigned char>> dataSent() const {
        std::deque<std::vector<unsigned char>> out;
        for (const Message& m : messages)
            if (!(m.flags & (SQLU_CHANNEL_BEGIN | SQLU_CHANNEL_END))) out.push_back(m.bytes);
        return out;
    }
    // All data sent, end to end: the flat form of the transfer.
    std::vector<unsigned char> flat() const {
        std::vector<unsigned char> out;
        for (const auto& m : dataSent()) out.insert(out.end(), m.begin(), m.end());
        return out;
    }
};

}  // namespace sectiontest
