// Support of the load parameters' tests: requests whose triplets hold
// values the test names by base + n, the object made and released on a
// pool of the test's own, and a round trip through the flat form.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "requestbuilder.h"
#include "sectiontestclasses.h"
#include "sectiontestpool.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluMppLoad.h"
#include "sqluSectionInfo.h"
#include "sqluSectionLinks.h"
#include "sqluint.h"

namespace parmtest {

constexpr uint32_t kLoadBase = 45;
constexpr uint32_t kUnloadBase = 9;

// A pool of the test's own on a thread with static data (whose catalog
// work area a partitioned load's build takes, given back at the end).
struct Pool : SectionPool {
    sqluLoadParms* make();
    ~Pool() { sqluFreeCatalogWorkArea(); }
    datautiltest::ThreadStaticData data;
};

// A request of `count` triplets whose data the object keeps.
class Request {
public:
    explicit Request(uint16_t count, uint32_t base = kLoadBase) : builder(count), base(base) {}
    sqle_kvtra* get() { return builder.request(); }
    // A triplet past the request's count is not in it (absent).
    void* bytes(uint32_t n, const void* data, size_t length) {
        if (base + n >= get()->count) return scratch;
        values.emplace_back(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
        if (values.back().empty()) values.back().push_back(0);
        builder.set(base + n, values.back().data(), uint32_t(length));
        return values.back().data();
    }
    template <class T>
    void* value(uint32_t n, T v) {
        return bytes(n, &v, sizeof v);
    }
    void text(uint32_t n, const std::string& s) { bytes(n, s.c_str(), s.size() + 1); }
    // A length-prefixed text: 16-bit length, then the bytes.
    void lengthText(uint32_t n, const std::string& s) {
        std::vector<uint8_t> b(2 + s.size());
        const int16_t length = int16_t(s.size());
        std::memcpy(b.data(), &length, 2);
        std::memcpy(b.data() + 2, s.data(), s.size());
        bytes(n, b.data(), b.size());
    }
    // A media list: letter, count and `entries` bytes at t, t + 1, t + 2.
    void media(uint32_t t, char type, int32_t count, const std::vector<uint8_t>& entries) {
        value(t, type);
        value(t + 1, count);
        if (!entries.empty()) bytes(t + 2, entries.data(), entries.size());
    }
    sectiontest::RequestBuilder builder;
    uint32_t base;
    alignas(8) uint8_t scratch[64] = {};
    std::deque<std::vector<uint8_t>> values;
};

// Entries of a stride, entry i's text at `textAt` holding `texts[i]`.
inline std::vector<uint8_t> mediaEntries(uint32_t stride, const std::vector<std::string>& texts, size_t textAt = 4) {
    std::vector<uint8_t> out(stride * texts.size(), 0);
    for (size_t i = 0; i < texts.size(); ++i) std::memcpy(out.data() + i * stride + textAt, texts[i].data(), texts[i].size());
    return out;
}

// A section of the class made in the pool as a holder makes its child.
template <class S>
S* makeSection(SQLO_MEM_POOL pool) {
    S* s = nullptr;
    return sqluCreateChild(pool, &s) == 0 ? s : nullptr;
}

template <class S>
void releaseSection(S* s) {
    if (!s) return;
    EXPECT_EQ(sqluReleaseSection(s), 1);
    (void)sqlofmblkEx(s);
}

// Sends `sender` through a recording channel: the channel's messages.
inline sectiontest::MemoryChannel sendTree(sqluCSection* sender) {
    sectiontest::MemoryChannel ch;
    EXPECT_EQ(sender->transfer(&ch, SQLU_TRANSFER_SEND_DATA), 0);
    return ch;
}

inline sqluLoadParms* Pool::make() { return makeSection<sqluLoadParms>(pool); }

inline std::string text(const sqlchar* t) { return t ? std::string(t->data, t->length) : std::string("<none>"); }

}  // namespace parmtest
