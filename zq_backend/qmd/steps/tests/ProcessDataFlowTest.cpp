// The data flow of a process: its relations as three parallel lists, and
// its steps at either end of the flow.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "listtesting.h"

using namespace steptest;

namespace {

using Relation = std::tuple<std::string, std::string, std::string>;  // number, source, target
using Relations = std::vector<Relation>;

// Relations are written as database rows and read back through findRelationships. The tables exist
// only as ids in those rows, so a test needs no warehouse or stored table to describe a flow.
class ProcessDataFlow : public StepListDatabase {
protected:
    // An id that no stored object has: a table, read through relation rows only.
    static std::string table(int n) { return "90000000" + std::to_string(10 + n); }

    // The type is changed in the stored row only, and the object passed in keeps its old value.
    // That is enough here, because the search gets just the process's id and reads the rest from
    // the database.
    void kind(const BusinessView& bv, int populationType) {
        exec("UPDATE " + text(db.table("businessview")) + " SET populationType = " + std::to_string(populationType) +
             " WHERE rztid = '" + idOf(bv) + "'");
    }

    // The lists start with an entry each; find's result, with the rows it
    // appended behind that entry (sorted: the database gives no order).
    Relations find(Process& process, long dataFlag, ZQRC& rc) {
        ZQLIST<ZQSTRING> sources, targets, numbers;
        sources.append("old source");
        targets.append("old target");
        numbers.append("0");
        DIRId id = process.getDIRId();
        rc = BusinessView::findRelationships(id, dataFlag, &sources, &targets, &numbers);
        // The loop below reads all three lists with one index, so their lengths must agree: entry
        // i of each list together makes one relation.
        EXPECT_EQ(sources.entries(), targets.entries());
        EXPECT_EQ(sources.entries(), numbers.entries());
        EXPECT_EQ(text(sources.at(0)), "old source");
        EXPECT_EQ(text(targets.at(0)), "old target");
        EXPECT_EQ(text(numbers.at(0)), "0");
        Relations found;
        // Entry 0 is the one put in before the call, so the rows that findRelationships added
        // start at 1.
        for (std::size_t i = 1; i < sources.entries(); ++i)
            found.emplace_back(text(numbers.at(i)), text(sources.at(i)), text(targets.at(i)));
        std::sort(found.begin(), found.end());
        return found;
    }

    // Ids are given out at run time, so an expected list can't be written in sorted order by hand.
    // It is sorted as find sorts its result: by number, then source, then target, all compared as
    // text.
    static Relations sortedRelations(Relations r) {
        std::sort(r.begin(), r.end());
        return r;
    }
};

// The numbers reported are 1 for a table read, 2 for a table written, 3 for a managed table, 4 for
// a cascade on success, 5 for one on failure and 6 for a pair joined by both.
TEST_F(ProcessDataFlow, RelationsOfAProcessAreAppendedOnceEach) {
    auto proc = process("flow");
    auto other = process("elsewhere");
    auto a = step("a");
    auto b = step("b");
    auto c = step("c");
    auto d = step("d");
    auto notice = step("notice");
    auto publish = step("publish");
    auto outside = step("outside");
    auto caller = step("caller");
    // The caller is left out here and put in no process at all, while outside belongs to another
    // one. Cascades that cross the border are thus tried with both sorts of foreign step.
    for (BusinessView* bv : {a.get(), b.get(), c.get(), d.get(), notice.get(), publish.get()}) holds(*proc, *bv);
    holds(*other, *outside);
    // The types 12 and 13 mark the notification and the publication step. They must be stored
    // before the search, which leaves out cascades that lead to such steps.
    kind(*notice, 12);
    kind(*publish, 13);
    const std::string S = table(1), T = table(2), M = table(3), U = table(4);
    relate("BV_TO_Input_DR", idOf(*a), S);
    relate("BV_TO_UDPManagedDR", idOf(*a), M);
    // The same step and table give two rows, (1, d, T) and (2, d, T). Merging by pair, as is done
    // for cascades, would lose one of them.
    relate("BV_TO_Input_DR", idOf(*d), T);  // d reads and writes T
    relate("BV_TO_Output_DR", idOf(*d), T);
    relate("BV_TO_Output_DR", idOf(*notice), U);
    // Inside: a to b on both (6). Leaving: b to outside on success (4).
    // Entering: caller to c on failure (5). To the notification and
    // publication steps: never. From the notification step: reported.
    relate("BV_POSTCASCADE_TO_BV", idOf(*a), idOf(*b));
    // The second row for the same pair doesn't add a relation: the 4 and the 5 become a single 6.
    relate("BV_POSTCAS_TO_BVFAIL", idOf(*a), idOf(*b));
    relate("BV_POSTCASCADE_TO_BV", idOf(*b), idOf(*outside));
    relate("BV_POSTCAS_TO_BVFAIL", idOf(*caller), idOf(*c));
    // This pair is joined both ways as well, yet no 6 may appear for it, since its target is the
    // notification step.
    relate("BV_POSTCASCADE_TO_BV", idOf(*c), idOf(*notice));
    relate("BV_POSTCAS_TO_BVFAIL", idOf(*c), idOf(*notice));
    relate("BV_POSTCAS_TO_BVFAIL", idOf(*d), idOf(*publish));
    relate("BV_POSTCASCADE_TO_BV", idOf(*caller), idOf(*publish));
    relate("BV_POSTCASCADE_TO_BV", idOf(*notice), idOf(*d));
    // Outside the process altogether.
    relate("BV_POSTCASCADE_TO_BV", idOf(*outside), idOf(*caller));
    // Step a of the process reads S too. Sharing a table must not bring the foreign step's row
    // into the result.
    relate("BV_TO_Input_DR", idOf(*outside), S);

    ZQRC rc;
    // Flag 1 selects the table relations, 2 the cascades and 3 both. The notification step's
    // output is still listed here, because only cascades towards it are left out.
    const Relations dataFlow = find(*proc, 1, rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(dataFlow, sortedRelations({{"1", idOf(*a), S},
                                         {"1", idOf(*d), T},
                                         {"2", idOf(*d), T},
                                         {"2", idOf(*notice), U},
                                         {"3", idOf(*a), M}}));

    const Relations cascades = sortedRelations({{"4", idOf(*b), idOf(*outside)},
                                                {"4", idOf(*notice), idOf(*d)},
                                                {"5", idOf(*caller), idOf(*c)},
                                                {"6", idOf(*a), idOf(*b)}});
    EXPECT_EQ(find(*proc, 2, rc), cascades);
    EXPECT_EQ(rc, 0);

    // With 5 table relations and 4 cascades this gives 9 rows. Since the nine differ, the size
    // together with the two searches below proves that nothing is missing, doubled or added.
    Relations both = find(*proc, 3, rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(both.size(), dataFlow.size() + cascades.size());
    for (const Relation& x : cascades) EXPECT_NE(std::find(both.begin(), both.end(), x), both.end());
    for (const Relation& x : dataFlow) EXPECT_NE(std::find(both.begin(), both.end(), x), both.end());
}

// Three targets share one source, so the success and failure rows must be matched by the whole
// pair. Matching by source alone would turn the 4 and the 5 into 6 as well.
TEST_F(ProcessDataFlow, OneCascadeKindPerPair) {
    auto proc = process("kinds");
    auto from = step("from");
    auto success = step("success");
    auto failure = step("failure");
    auto always = step("always");
    for (BusinessView* bv : {from.get(), success.get(), failure.get(), always.get()}) holds(*proc, *bv);
    relate("BV_POSTCASCADE_TO_BV", idOf(*from), idOf(*success));
    relate("BV_POSTCAS_TO_BVFAIL", idOf(*from), idOf(*failure));
    relate("BV_POSTCASCADE_TO_BV", idOf(*from), idOf(*always));
    relate("BV_POSTCAS_TO_BVFAIL", idOf(*from), idOf(*always));
    ZQRC rc;
    EXPECT_EQ(find(*proc, 2, rc), sortedRelations({{"4", idOf(*from), idOf(*success)},
                                                   {"5", idOf(*from), idOf(*failure)},
                                                   {"6", idOf(*from), idOf(*always)}}));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(find(*proc, 1, rc), Relations{}) << "no table relations";
    EXPECT_EQ(rc, 0);
}

TEST_F(ProcessDataFlow, AnEmptyProcessOrAWrongSelectionAddsNothing) {
    auto empty = process("empty");
    auto full = process("full");
    auto a = step("a");
    holds(*full, *a);
    // The full process has a relation to report, so an empty result for a wrong flag further down
    // comes from the refusal and not from a lack of rows.
    relate("BV_TO_Input_DR", idOf(*a), table(1));
    ZQRC rc;
    // A process without steps is no error: each valid flag gives code 0 and leaves the lists as
    // they were.
    for (long flag : {1L, 2L, 3L}) {
        EXPECT_EQ(find(*empty, flag, rc), Relations{}) << flag;
        EXPECT_EQ(rc, 0) << flag;
    }
    // The values next to the valid range 1 to 3, and a negative one, are refused with an error
    // that names the method. find also checks that the entries already in the lists survive.
    for (long flag : {0L, 4L, -1L}) {
        EXPECT_EQ(find(*full, flag, rc), Relations{}) << flag;
        EXPECT_NE(rc, 0) << flag;
        EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::findRelationships") << flag;
    }
    // These lists start empty, unlike those in find, so a count of 0 shows that the missing third
    // list is noticed before anything is appended to the other two.
    ZQLIST<ZQSTRING> sources, targets;
    DIRId id = full->getDIRId();
    EXPECT_EQ(BusinessView::findRelationships(id, 1, &sources, &targets, nullptr), qmd::kNullObject);
    EXPECT_EQ(sources.entries(), 0u);
}

class ProcessDataFlowEnds : public ProcessDataFlow {};

// By the expected lists, a step is no bottom step if it cascades to another or reads a table that
// a step writes. It is no top step if another cascades to it or if it writes a table that a step
// reads. The other side may belong to another process: the writer elsewhere keeps reader from the
// bottom list.
TEST_F(ProcessDataFlowEnds, TopAndBottomLookAtEveryStepsTablesAndCascades) {
    auto proc = process("ends");
    auto elsewhere = process("elsewhere");
    auto alone = step("alone");        // no tables, no cascades: both ends
    auto reader = step("reader");      // reads what another process's step writes
    auto writer = step("writer");      // in the other process
    auto selfish = step("selfish");    // reads the table it writes: neither end
    auto starter = step("starter");    // cascades to follower on failure
    auto follower = step("follower");
    auto stranger = step("stranger");  // in no process
    for (BusinessView* bv : {alone.get(), reader.get(), selfish.get(), starter.get(), follower.get()})
        holds(*proc, *bv);
    holds(*elsewhere, *writer);
    relate("BV_TO_Output_DR", idOf(*writer), table(1));
    relate("BV_TO_Input_DR", idOf(*reader), table(1));
    relate("BV_TO_Output_DR", idOf(*selfish), table(2));
    relate("BV_TO_Input_DR", idOf(*selfish), table(2));
    // Only a failure cascade is stored, so the result shows that this kind counts by itself:
    // starter drops out of the bottom list and follower out of the top list.
    relate("BV_POSTCAS_TO_BVFAIL", idOf(*starter), idOf(*follower));

    // One object serves as the cursor for all the listings, each walked to its end before the next
    // begins. The names are sorted because their order is not what is tested.
    BusinessView bv;
    EXPECT_EQ(sorted(walk(bv, bv.listFirstBottomByProcess(proc.get()))), (Names{"alone", "follower"}));
    EXPECT_EQ(sorted(walk(bv, bv.listFirstTopByProcess(proc.get()))), (Names{"alone", "reader", "starter"}));
    EXPECT_EQ(walk(bv, bv.listFirstTopByProcess(elsewhere.get())), Names{}) << "its step's table is read";

    ZQRC end;
    auto nothing = process("nothing");
    EXPECT_EQ(walk(bv, bv.listFirstBottomByProcess(nothing.get()), &end), Names{});
    // A listing that finds nothing already ends in its first call, so the code carries the name of
    // the listFirst method and not that of a listNext.
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(text(end.GetMethodName()), "BusinessView::listFirstBottomByProcess");
    // No process at all is told apart from a process without steps: the first gives
    // kNoDefinitionToList, the second kNotFound.
    EXPECT_EQ(bv.listFirstTopByProcess(nullptr), qmd::kNoDefinitionToList);
    EXPECT_EQ(bv.listFirstBottomByProcess(nullptr), qmd::kNoDefinitionToList);
}

}  // namespace
