// The shared list: walks with removals under the cursor, a removal left
// pending by another side, release, copies, broken links and memory that
// runs out. Elements count themselves, so that a leak or a second release
// shows in the count (and under the address sanitiser).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfglist.h"
#include "kvtfault.h"

namespace {

struct Counted : cfgAllocated<Counted> {
    static inline int live = 0;
    int value = 0;
    Counted() { ++live; }
    Counted(const Counted& other) : cfgAllocated<Counted>(), value(other.value) { ++live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
};

using CountedList = cfgList<Counted>;

class CfgList : public testing::Test {
protected:
    void SetUp() override { Counted::live = 0; }
    void TearDown() override {
        kvtFaultReset();
        EXPECT_EQ(Counted::live, 0) << "an element was leaked or released twice";
    }

    static CountedList* listOf(const std::vector<int>& values) {
        CountedList* list = CountedList::create();
        for (int value : values) list->append()->value = value;
        return list;
    }
    // The values a walk from the first element meets.
    static std::vector<int> valuesOf(CountedList* list) {
        std::vector<int> values;
        for (Counted* element = list->first(); element; element = list->next()) values.push_back(element->value);
        return values;
    }
    static bool isValue(const Counted& element, int value) { return element.value == value; }
};

TEST_F(CfgList, RemovalsUnderTheCursorKeepCountLinksAndWalk) {
    struct Case {
        const char* name;
        std::vector<int> values;
        int pending;  // an element another side removed without unlinking it; 0 for none
        int remove;   // the element removed under the cursor
        std::vector<int> left;
    };
    const Case cases[] = {
        {"head", {1, 2, 3}, 0, 1, {2, 3}},
        {"middle", {1, 2, 3}, 0, 2, {1, 3}},
        {"tail", {1, 2, 3}, 0, 3, {1, 2}},
        {"only element", {7}, 0, 7, {}},
        {"the element after a pending removal", {1, 2, 3, 4}, 2, 3, {1, 4}},
        {"the tail after a pending removal", {1, 2, 3}, 2, 3, {1}},
        {"the element after a pending removal of the head", {1, 2, 3}, 1, 2, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountedList* list = listOf(c.values);
        if (c.pending) {
            // The walk's next step unlinks the pending node and stands on the
            // element after it.
            ASSERT_NE(list->find([&](const Counted& e) { return isValue(e, c.pending); }), nullptr);
            list->removePending = 1;
            --list->count;
            Counted* after = list->next();
            ASSERT_NE(after, nullptr);
            ASSERT_EQ(after->value, c.remove);
            EXPECT_EQ(list->removePending, 0);
        } else {
            ASSERT_NE(list->find([&](const Counted& e) { return isValue(e, c.remove); }), nullptr);
        }
        ASSERT_TRUE(list->removeCurrent());
        EXPECT_EQ(list->count, static_cast<int32_t>(c.left.size()));
        EXPECT_EQ(list->removePending, 0);
        // The cursor stands on the head, and the walk starts from it.
        EXPECT_EQ(list->cursor, list->head);
        EXPECT_EQ(valuesOf(list), c.left);
        if (c.left.empty()) {
            EXPECT_EQ(list->head, nullptr);
            EXPECT_EQ(list->tail, nullptr);
            EXPECT_EQ(list->cursor, nullptr);
        } else {
            EXPECT_EQ(list->tail->next, nullptr);
            EXPECT_EQ(list->head->previous, nullptr);
        }
        EXPECT_EQ(Counted::live, static_cast<int>(c.left.size()));
        CountedList::release(list);
        EXPECT_EQ(Counted::live, 0);
    }
}

TEST_F(CfgList, AWalkThatRemovesGoesBackToTheFirstElementEachTime) {
    CountedList* list = listOf({1, 2, 3, 4, 5, 6});
    for (Counted* element = list->first(); element;) {
        if (element->value % 2 == 0) {
            ASSERT_TRUE(list->removeCurrent());
            element = list->first();
        } else {
            element = list->next();
        }
    }
    EXPECT_EQ(list->count, 3);
    EXPECT_EQ(valuesOf(list), (std::vector<int>{1, 3, 5}));
    CountedList::release(list);
}

TEST_F(CfgList, ARemovalLeftPendingIsUnlinkedByTheNextStepPurgeOrRelease) {
    // Another side removed the element under the cursor without unlinking it.
    auto pendingOn = [](CountedList* list, int value) {
        list->find([&](const Counted& e) { return e.value == value; });
        list->removePending = 1;
        --list->count;
    };
    CountedList* list = listOf({1, 2, 3});
    pendingOn(list, 2);
    ASSERT_NE(list->next(), nullptr);
    EXPECT_EQ(list->cursor->previous, list->head);
    EXPECT_EQ(static_cast<Counted*>(list->cursor->element)->value, 3);
    EXPECT_EQ(Counted::live, 2);
    EXPECT_EQ(valuesOf(list), (std::vector<int>{1, 3}));

    // Pending on the head: the next step starts from the new head.
    pendingOn(list, 1);
    Counted* next = list->next();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->value, 3);
    EXPECT_EQ(list->count, 1);

    pendingOn(list, 3);
    list->purge();
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->head, nullptr);
    EXPECT_EQ(list->tail, nullptr);
    EXPECT_EQ(list->first(), nullptr);
    CountedList::release(list);

    // A list released with a removal pending releases that element once.
    list = listOf({1, 2});
    pendingOn(list, 2);
    CountedList::release(list);
}

TEST_F(CfgList, OperationsRefuseCountsAndLinksThatDoNotHold) {
    CountedList* list = listOf({1});
    // No element under the cursor, then a removal already pending.
    list->cursor = nullptr;
    EXPECT_FALSE(list->removeCurrent());
    list->first();
    list->removePending = 1;
    EXPECT_FALSE(list->removeCurrent());
    list->removePending = 0;
    // A count of 0 with a node: nothing is removed twice.
    list->count = 0;
    EXPECT_FALSE(list->removeCurrent());
    list->count = 1;

    // A tail that is not the last node: the append is refused and the
    // element stays the caller's.
    CountedList* other = listOf({2});
    list->tail = nullptr;
    auto* element = new Counted;
    EXPECT_NE(cfgListAppend(list, element), 0);
    delete element;
    list->tail = list->head;
    CountedList::release(other);
    CountedList::release(list);
}

TEST_F(CfgList, ReleaseStopsAtABrokenLinkAndFreesNothingTwice) {
    CountedList* list = listOf({1, 2, 3});
    cfgListNode* second = list->head->next;
    cfgListNode* third = second->next;
    second->previous = third;  // the chain no longer leads back
    CountedList::release(list);
    // Only the sound head went; the rest is the test's to free.
    EXPECT_EQ(Counted::live, 2);
    for (cfgListNode* node : {second, third}) {
        delete static_cast<Counted*>(node->element);
        cfgFree(node);
    }

    // A cycle through the head back to it.
    list = listOf({1, 2});
    list->tail->next = list->head;
    EXPECT_EQ(valuesOf(list).size(), 2u);
    CountedList::release(list);
}

TEST_F(CfgList, ACopySharesNothingWithItsSource) {
    auto* texts = cfgList<cfgString>::create();
    texts->append(cfgString("first"));
    texts->append(cfgString("second"));
    cfgList<cfgString>* copy = texts->copy();
    ASSERT_NE(copy, nullptr);
    texts->first()->assign("changed");
    EXPECT_STREQ(copy->first()->text(), "first");
    EXPECT_NE(copy->head->element, texts->head->element);
    EXPECT_NE(copy->first()->text(), texts->first()->text());
    EXPECT_EQ(copy->count, 2);
    cfgList<cfgString>::release(copy);
    cfgList<cfgString>::release(texts);
    cfgList<cfgString>::release(nullptr);
}

TEST_F(CfgList, MemoryThatRunsOutLeavesTheListWhole) {
    CountedList* list = listOf({1, 2, 3});
    // The element's allocation, then the node's.
    for (unsigned n : {1u, 2u}) {
        SCOPED_TRACE(n);
        kvtFaultFailAllocation(n, nullptr, 0);
        EXPECT_EQ(list->append(), nullptr);
        EXPECT_EQ(list->count, 3);
        kvtFaultReset();
    }
    // A copy that cannot be finished leaves nothing behind.
    kvtFaultFailAllocation(5, nullptr, 0);
    EXPECT_EQ(list->copy(), nullptr);
    kvtFaultReset();
    EXPECT_EQ(Counted::live, 3);
    EXPECT_EQ(valuesOf(list), (std::vector<int>{1, 2, 3}));
    CountedList::release(list);
}

TEST_F(CfgList, TextsAreNeverNullAndOwnTheirCopies) {
    cfgString empty;
    EXPECT_STREQ(empty.text(), "");
    EXPECT_EQ(empty.length(), 0);
    cfgString text("value");
    cfgString copy(text);
    text = "other";
    EXPECT_STREQ(copy.text(), "value");
    EXPECT_EQ(copy.length(), 5);
    copy = copy;
    EXPECT_STREQ(copy.text(), "value");
    copy = nullptr;
    EXPECT_STREQ(copy.text(), "");
    // Memory that runs out keeps the text as it was.
    kvtFaultFailAllocation(1, nullptr, 0);
    EXPECT_FALSE(text.assign("lost"));
    EXPECT_STREQ(text.text(), "other");
}

}  // namespace
