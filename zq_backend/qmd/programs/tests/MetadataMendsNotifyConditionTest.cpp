// Each condition bit of a notification parameter is written and read on
// its own: success 1, failure 2, completion 4.
#include <array>

#include "ProgParm.h"
#include "progtesting.h"

namespace {

// Stores a parameter for each condition bit through ProgParm, then checks it twice: as the raw
// notifyCondition column and through a second object loaded by id. Reading the column directly
// keeps a mistake shared by writer and reader from passing unseen.
class MetadataMendsNotifyCondition : public progtest::ProgramDatabase {};

TEST_F(MetadataMendsNotifyCondition, EachBitIsWrittenAndReadOnItsOwn) {
    const struct {
        void (ProgParm::*make)();
        long long stored;
    } cases[] = {
        {&ProgParm::makeSuccessCondition, 1},
        {&ProgParm::makeFailureCondition, 2},
        {&ProgParm::makeCompletionCondition, 4},
    };
    int orderNo = 0;
    for (const auto& c : cases) {
        // The rising order number gives the three parameters named "k" the places 1, 2 and 3.
        ProgParm& p = addParm("k", ++orderNo, CHARACTER, "&RC");
        (p.*c.make)();
        ASSERT_EQ(p.create(true), 0);
        EXPECT_EQ(db.number("SELECT notifyCondition FROM " + db.table("progparm") + " WHERE rztid = '" +
                            p.getDIRId().toString() + "'"),
                  c.stored);
        ProgParm back;
        DIRId id = p.getDIRId();
        ASSERT_EQ(back.retrieveId(id), 0);
        const std::array<int, 3> read{back.isSuccessCondition(), back.isFailureCondition(),
                                      back.isCompletionCondition()};
        // For the stored value 2 this is {0, 1, 0}, so a bit set by mistake fails the case too.
        const std::array<int, 3> expected{c.stored == 1, c.stored == 2, c.stored == 4};
        EXPECT_EQ(read, expected) << c.stored;
    }
}

}  // namespace
