// The processed-object list: the four answers of the lookup, the last
// entry of an object answering for it, exact comparison, the table space
// set later, and a failed growth leaving the list as it was.
#include <gtest/gtest.h>

#include "kvtfault.h"
#include "promotesteps.h"

namespace {

using namespace satpromote;

// Owns the list, so it is freed even when an ASSERT leaves the test early. It must not be copied,
// as both copies would free the same list.
struct List {
    ProcessedObjectList* list = newProcessedObjectList();
    ~List() { freeProcessedObjectList(list); }
};

TEST(ProcessedObjects, AnswersWhatWasWrittenAndWithWhichTableSpace) {
    List l;
    ASSERT_NE(l.list, nullptr);
    EXPECT_EQ(l.list->count, 0);
    EXPECT_EQ(l.list->entries, nullptr);
    // The empty list has no entry array yet, and the lookup must cope with that as well as with a
    // null list.
    EXPECT_EQ(findProcessedObject("SRCSRV", "ADM", "ORDERS", "TS1", l.list), kNotProcessed);
    EXPECT_EQ(findProcessedObject("SRCSRV", "ADM", "ORDERS", "TS1", nullptr), kNotProcessed);
    StepCode code;
    ASSERT_EQ(addProcessedObject("SRCSRV", "ADM", "ORDERS", "TS1", 'T', 2, &l.list, code), 0);
    ASSERT_EQ(addProcessedObject("SRCSRV", "ADM", "CUSTOMERS", nullptr, 'T', 7, &l.list, code), 0);
    // -1 means the object was written with this table space, 0 or more is the position of its
    // entry when the table space differs, -2 means a new object in a known table space, and 10000
    // means neither is known. A null and an empty table space are equal: PRICES without one gives
    // -2, as CUSTOMERS has none either.
    const struct {
        const char* schema;
        const char* name;
        const char* tableSpace;
        int32_t answer;
    } cases[] = {
        {"ADM", "ORDERS", "TS1", -1},  {"ADM", "ORDERS", "TS2", 0},     {"ADM", "PRICES", "TS1", -2},
        {"ADM", "PRICES", "TS9", 10000}, {"adm", "ORDERS", "TS1", -2},  {"ADM", "CUSTOMERS", nullptr, -1},
        {"ADM", "CUSTOMERS", "", -1},  {"ADM", "PRICES", nullptr, -2}, {"ADM", "CUSTOMERS", "TS1", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findProcessedObject("OTHER", c.schema, c.name, c.tableSpace, l.list), c.answer)
            << c.schema << "." << c.name << " in " << (c.tableSpace ? c.tableSpace : "(none)");
    // The same object twice: both kept, the later one answers.
    ASSERT_EQ(addProcessedObject("TGTSRV", "ADM", "ORDERS", "TS3", 'T', 2, &l.list, code), 0);
    EXPECT_EQ(l.list->count, 3);
    // Found although it was added for another server: the server name does not take part in the
    // comparison.
    EXPECT_EQ(findProcessedObject("SRCSRV", "ADM", "ORDERS", "TS3", l.list), -1);
    // Entry 0 still has TS1, but the search stops at the last entry of the object, so the answer
    // is position 2 and not -1.
    EXPECT_EQ(findProcessedObject("SRCSRV", "ADM", "ORDERS", "TS1", l.list), 2);
    // The table space given later, to the found entry.
    EXPECT_EQ(setProcessedTableSpace("SRCSRV", "ADM", "CUSTOMERS", "TS7", 'T', 7, &l.list, code), 0);
    EXPECT_STREQ(l.list->entries[1].tableSpace, "TS7");
    EXPECT_EQ(setProcessedTableSpace("SRCSRV", "ADM", "CUSTOMERS", "TS7", 'T', 7, &l.list, code), 100)
        << "written with that table space already";
    EXPECT_TRUE(code.is("ADD2PT"));
    // An object that is not in the list is refused with 100 and not added.
    EXPECT_EQ(setProcessedTableSpace("SRCSRV", "ADM", "NONE", "TS8", 'T', 7, &l.list, code), 100);
}

TEST(ProcessedObjects, RefusesWhatDoesNotFitAndKeepsTheListWhenMemoryRunsOut) {
    List l;
    StepCode code;
    ASSERT_EQ(addProcessedObject("SRCSRV", "ADM", "ORDERS", "TS1", 'T', 2, &l.list, code), 0);
    kvtFaultReset();
    // The list holds one entry, and adding the second needs an allocation, which is made to fail
    // here.
    kvtFaultFailAllocation(1, nullptr, 0);
    EXPECT_EQ(addProcessedObject("SRCSRV", "ADM", "PRICES", "TS1", 'T', 2, &l.list, code), 600);
    // Reset at once, so that the calls below do not meet the failure again.
    kvtFaultReset();
    EXPECT_TRUE(code.is("ADDPTB"));
    EXPECT_EQ(l.list->count, 1);
    EXPECT_STREQ(l.list->entries[0].name, "ORDERS");
    // Names that are too long, here 19 characters and below a server name of 9, are refused and
    // not cut, since a cut name could match another object.
    EXPECT_EQ(addProcessedObject("SRCSRV", "ADM", std::string(19, 'N').c_str(), "TS1", 'T', 2, &l.list, code), 400);
    EXPECT_TRUE(code.is("ADDPTV"));
    EXPECT_EQ(addProcessedObject("SRCSRV123", "ADM", "N", "TS1", 'T', 2, &l.list, code), 400);
    EXPECT_EQ(l.list->count, 1);
    // A null list stays empty.
    ProcessedObjectList* none = nullptr;
    // Without a list the call succeeds and creates none, so a caller that keeps no list needs no
    // special case.
    EXPECT_EQ(addProcessedObject("SRCSRV", "ADM", "ORDERS", "TS1", 'T', 2, &none, code), 0);
    EXPECT_EQ(none, nullptr);
    freeProcessedObjectList(nullptr);
}

}  // namespace
