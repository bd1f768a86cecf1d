// Support of the catalog area's tests: a pool of the test's own on a thread
// with static data, sections made in it as a holder makes them, and a
// round trip through the flat form.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "DatautilTestSupport.h"
#include "sectiontestclasses.h"
#include "sectiontestpool.h"
#include "sqluSectionLinks.h"
#include "sqluint.h"

namespace cattest {

struct Pool : SectionPool {
    ~Pool() { sqluFreeCatalogWorkArea(); }
    template <class S>
    S* make() {
        S* s = nullptr;
        EXPECT_EQ(sqluCreateChild(pool, &s), 0);
        return s;
    }
    template <class S>
    void drop(S* s) {
        if (!s) return;
        EXPECT_EQ(s->term(), 0);
        (void)sqlofmblkEx(s);
    }
    datautiltest::ThreadStaticData data;
};

inline std::vector<unsigned char> sent(sqluCSection* s, int* rc = nullptr) {
    sectiontest::MemoryChannel ch;
    const int r = s->transfer(&ch, SQLU_TRANSFER_SEND_DATA);
    if (rc) *rc = r;
    EXPECT_EQ(r, 0);
    return ch.flat();
}

// `from` sent and received into a fresh object of its class.
template <class S>
S* roundTrip(Pool& p, S* from, int* rc = nullptr) {
    const std::vector<unsigned char> bytes = sent(from);
    S* to = p.make<S>();
    const int r = to->unpack(bytes.data(), bytes.size());
    if (rc) *rc = r;
    return to;
}

}  // namespace cattest
