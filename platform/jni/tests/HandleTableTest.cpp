// The handle table: handles are never 0, one per live address, stale after
// retire through every generation of a slot, refused for another class and
// taken for a base class, refused puts when the table cannot grow, and the
// table shared by eight threads.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <set>
#include <thread>
#include <vector>

#include "HandleTable.h"

namespace {

using jni::HandleTable;
using jni::Tag;

constexpr Tag kBase{"Base"};
constexpr Tag kDerived{"Derived", &kBase};
constexpr Tag kOther{"Other"};

struct Base {
    virtual ~Base() = default;
    int value = 0;
};
struct Derived : Base {};
// Its Base lies behind the Mixin, not at the object's own address.
struct Mixin {
    long long word = 0;
};
struct Mixed : Mixin, Derived {};

}  // namespace

template <>
struct jni::TagOf<Base> {
    static constexpr const Tag& tag = kBase;
};
template <>
struct jni::TagOf<Derived> {
    static constexpr const Tag& tag = kDerived;
    using Stored = Base;
};
template <>
struct jni::TagOf<Mixed> {
    static constexpr const Tag& tag = kDerived;
    using Stored = Base;
};

namespace {

jint indexOf(jint handle) { return handle >> HandleTable::kGenerationBits; }
jint generationOf(jint handle) { return handle & (HandleTable::kGenerations - 1); }

TEST(JniHandleTable, HandlesAreNeverZeroAndDistinctForDistinctObjects) {
    HandleTable table;
    std::vector<int> objects(1000);
    std::set<jint> handles;
    for (int& o : objects) {
        const jint h = table.put(&o, kBase);
        EXPECT_GT(h, 0);
        handles.insert(h);
    }
    EXPECT_EQ(handles.size(), objects.size());
    EXPECT_EQ(table.size(), objects.size());
    EXPECT_EQ(table.put(nullptr, kBase), 0);
    EXPECT_EQ(table.find(0, kBase), nullptr);
}

TEST(JniHandleTable, OneHandlePerLiveAddressWhicheverLineOfTagsPutsIt) {
    HandleTable table;
    Derived object;
    const jint asBase = table.put(&object, kBase);
    EXPECT_EQ(table.put(&object, kBase), asBase);
    EXPECT_EQ(table.find(asBase, kDerived), nullptr);  // known as a Base only, so far
    // Known more exactly now: the same handle, the narrower tag.
    EXPECT_EQ(table.put(&object, kDerived), asBase);
    EXPECT_EQ(table.find(asBase, kDerived), &object);
    // A put as the base again keeps the narrower tag.
    EXPECT_EQ(table.put(&object, kBase), asBase);
    EXPECT_EQ(table.find(asBase, kDerived), &object);
    EXPECT_EQ(table.size(), 1u);
}

TEST(JniHandleTable, ARetiredHandleIsStaleAndTheAddressGetsANewOne) {
    HandleTable table;
    int object = 0;
    const jint first = table.put(&object, kBase);
    EXPECT_TRUE(table.retire(&object));
    EXPECT_FALSE(table.retire(&object));
    EXPECT_EQ(table.find(first, kBase), nullptr);
    const jint second = table.put(&object, kBase);
    EXPECT_NE(second, first);
    EXPECT_EQ(indexOf(second), indexOf(first));  // the slot again, its next generation
    EXPECT_EQ(generationOf(second), generationOf(first) + 1);
    EXPECT_EQ(table.find(first, kBase), nullptr);
    EXPECT_EQ(table.find(second, kBase), &object);
}

TEST(JniHandleTable, ASlotUsedThroughAllGenerationsIsNeverUsedAgain) {
    HandleTable table(nullptr, 1);
    std::vector<int> objects(HandleTable::kGenerations);
    std::vector<jint> handles;
    for (int& o : objects) {
        const jint h = table.put(&o, kBase);
        ASSERT_EQ(indexOf(h), 1);
        ASSERT_EQ(generationOf(h), static_cast<jint>(handles.size()));
        handles.push_back(h);
        ASSERT_TRUE(table.retire(&o));
    }
    // Generation 0 of slot 1 would come back next: the one slot is used up.
    EXPECT_EQ(table.put(&objects[0], kBase), 0);
    for (std::size_t i = 0; i < handles.size(); ++i) EXPECT_EQ(table.find(handles[i], kBase), nullptr) << i;
}

TEST(JniHandleTable, AGetTakesItsTagAndTagsBelowItOnly) {
    HandleTable table;
    int derived = 0, base = 0, other = 0;
    const jint d = table.put(&derived, kDerived);
    const jint b = table.put(&base, kBase);
    const jint o = table.put(&other, kOther);
    EXPECT_EQ(table.find(d, kDerived), &derived);
    EXPECT_EQ(table.find(d, kBase), &derived);
    EXPECT_EQ(table.find(d, kOther), nullptr);
    EXPECT_EQ(table.find(b, kBase), &base);
    EXPECT_EQ(table.find(b, kDerived), nullptr);
    EXPECT_EQ(table.find(o, kOther), &other);
    EXPECT_EQ(table.find(o, kBase), nullptr);
}

TEST(JniHandleTable, APutUnderAnUnrelatedTagRetiresTheAddresssOldEntry) {
    HandleTable table;
    int object = 0;
    const jint old = table.put(&object, kOther);
    const jint now = table.put(&object, kDerived);
    EXPECT_NE(now, old);
    EXPECT_EQ(table.find(old, kOther), nullptr);
    EXPECT_EQ(table.find(now, kDerived), &object);
    EXPECT_EQ(table.size(), 1u);
}

TEST(JniHandleTable, ForgedHandlesFindNothing) {
    HandleTable table;
    int a = 0, b = 0;
    const jint ha = table.put(&a, kBase);
    const jint hb = table.put(&b, kBase);
    ASSERT_EQ(indexOf(hb), indexOf(ha) + 1);
    const jint forged[] = {
        -1, INT_MIN, INT_MAX, 1, HandleTable::kGenerations - 1,  // index 0
        ha + 1, hb + 5,                                           // other generations of live slots
        hb + (1 << HandleTable::kGenerationBits),                 // a slot that was never used
        ha | INT_MIN,                                             // a live handle with the sign bit
    };
    for (jint h : forged) EXPECT_EQ(table.find(h, kBase), nullptr) << h;
    EXPECT_EQ(table.find(ha, kBase), &a);
    EXPECT_EQ(table.find(hb, kBase), &b);
}

TEST(JniHandleTable, AFullTableRefusesThePutAndTakesOneAgainAfterARetire) {
    HandleTable table(nullptr, 2);
    int a = 0, b = 0, c = 0;
    const jint ha = table.put(&a, kBase);
    const jint hb = table.put(&b, kBase);
    EXPECT_EQ(table.put(&c, kBase), 0);
    EXPECT_EQ(table.size(), 2u);
    // Refused: the known ones keep their handles.
    EXPECT_EQ(table.put(&a, kBase), ha);
    ASSERT_TRUE(table.retire(&a));
    const jint hc = table.put(&c, kBase);
    EXPECT_GT(hc, 0);
    EXPECT_EQ(table.find(hb, kBase), &b);
    EXPECT_EQ(table.find(hc, kBase), &c);
    EXPECT_EQ(table.find(ha, kBase), nullptr);
}

TEST(JniHandleTable, TypedPutAndGetKeepTheStoredClasssAddress) {
    HandleTable table;
    Mixed mixed;
    Derived derived;
    const jint hm = table.put(&mixed);
    const jint hd = table.put(&derived);
    // One entry for the object as itself and as its base, at the base's address.
    EXPECT_EQ(table.put<Base>(&mixed), hm);
    EXPECT_EQ(table.find(hm, kBase), static_cast<Base*>(&mixed));
    EXPECT_EQ(table.get<Mixed>(hm), &mixed);
    EXPECT_EQ(table.get<Base>(hm), static_cast<Base*>(&mixed));
    EXPECT_EQ(table.get<Derived>(hd), &derived);
    EXPECT_EQ(table.size(), 2u);
}

std::atomic<int> firstPuts{0};
void countFirstPut() { ++firstPuts; }

TEST(JniHandleTable, TheFirstPutHookRunsOnceBeforeAnyPutReturns) {
    firstPuts = 0;
    HandleTable table(&countFirstPut);
    int object = 0;
    EXPECT_EQ(table.find(1 << HandleTable::kGenerationBits, kBase), nullptr);
    EXPECT_EQ(firstPuts, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            table.put(&object, kBase);
            EXPECT_EQ(firstPuts, 1);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(firstPuts, 1);
}

TEST(JniHandleTable, EightThreadsPutGetAndRetireAtOnce) {
    HandleTable table;
    constexpr int kThreads = 8, kRounds = 2000;
    Derived shared;
    const jint sharedHandle = table.put(&shared, kDerived);
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            std::vector<Derived> own(16);
            for (int round = 0; round < kRounds; ++round) {
                Derived& o = own[round % own.size()];
                const jint h = table.put(&o, kDerived);
                if (h <= 0 || table.get<Derived>(h) != &o) ++faults;
                if (table.put(&shared, kBase) != sharedHandle || table.get<Base>(sharedHandle) != &shared) ++faults;
                if (!table.retire(&o) || table.find(h, kBase) != nullptr) ++faults;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.get<Derived>(sharedHandle), &shared);
}

}  // namespace
