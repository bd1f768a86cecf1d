// The step as an object: defaults, setters and their limits, the status and
// step-type texts, the kernel's step kind and the next version of a name.
#include <string>

#include "steptesting.h"

using namespace steptest;

namespace {

// Checks what a step answers about itself, partly on objects never stored and partly on steps
// written to the database and read back. Display texts come from the configured texts that
// db.setText supplies, so a test sets them before it asks. Where a stored value matters, the test
// changes the row or the target table first and then reads it through the step. Refused setters
// are followed by a read that shows the earlier value still in place.
class StepObject : public StepDatabase {};

TEST_F(StepObject, ANewStepHasItsDefaults) {
    // The texts for the default step type 8 and its subtype, looked up by these keys.
    db.setText("UDPGROUP_SQL", "SQL step");
    db.setText("GENERIC_SQL", "generic");
    BusinessView bv;
    EXPECT_EQ(bv.getStatus(), BusinessView::Development);
    EXPECT_EQ(bv.getVersion(), 1);
    EXPECT_EQ(bv.getStepType(), 8);
    EXPECT_EQ(text(bv.getStepTypeStr()), "SQL step");
    EXPECT_EQ(text(bv.getStepSubType()), "generic");
    EXPECT_EQ(bv.getDependencyFlag(), 1);
    EXPECT_EQ(bv.isPersistent(), 1);
    EXPECT_EQ(bv.getMaxEditions(), 0);
    EXPECT_EQ(bv.getCreateTarTab(), 0);
    ZQRC rc;
    EXPECT_EQ(bv.getRetryInterval(rc), 0);
    // The value 0 alone would not show whether the read failed, so the return code is checked as
    // well.
    EXPECT_EQ(rc, 0) << "no configuration read";
    // An unstored step answers with the error code in place of a yes or no.
    EXPECT_EQ(bv.isInUse(), qmd::kNotStored);
    EXPECT_EQ(std::string(bv.getProgFuncId().getValue()), "XXXXXXXXXX");
}

TEST_F(StepObject, SettersKeepWhatTheyAreGiven) {
    BusinessView bv;
    bv.setBVType(0);
    EXPECT_EQ(bv.getBVType(), 2u) << "kind 0 is stored as 2";
    bv.setExternallyPopulated(5);
    EXPECT_EQ(bv.getExternallyPopulated(), 0) << "only 1 counts";
    // 0x10005 is 65536 + 5; the call succeeds and keeps the 5.
    ASSERT_EQ(bv.setVersion(0x10005), 0);
    EXPECT_EQ(bv.getVersion(), 5) << "the low 16 bits";
    ASSERT_EQ(bv.setMaxEditions(7), 0);
    ASSERT_EQ(bv.setMustHaveData(1), 0);
    // Both setters above answer 0, yet these two getters still read 0. The edition limit of a step
    // with a target is read from its table, as TheKernelsStepKind shows.
    EXPECT_EQ(bv.getMaxEditionsBVOnly(), 0);
    EXPECT_EQ(bv.getDataNotPresentBehavior(), 0);
    ASSERT_EQ(bv.setStatus(BusinessView::Development), 0);
    ASSERT_EQ(bv.setStatus(BusinessView::Production), 0);
    EXPECT_EQ(bv.getPreviousStatus(), BusinessView::Development);
    // Setting Production a second time must not move Production into the previous status.
    ASSERT_EQ(bv.setStatus(BusinessView::Production), 0);
    EXPECT_EQ(bv.getPreviousStatus(), BusinessView::Development) << "the same value changes nothing";
}

TEST_F(StepObject, NameAndContactHaveTheirLimits) {
    BusinessView bv;
    EXPECT_EQ(bv.setContact(std::string(64, 'c').c_str()), 0);
    ZQRC rc = bv.setContact(std::string(65, 'c').c_str());
    EXPECT_EQ(rc, qmd::kTooLong);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::setContact");
    EXPECT_EQ(text(rc.token(0)), "contact");
    EXPECT_EQ(text(rc.token(1)), "BusinessView");
    // The refused 65 characters leave the accepted 64 in place.
    EXPECT_EQ(bv.getContact().length(), 64u);
    // The name counts the bytes of its 8-bit form: "é" is two.
    std::string eighty;
    // Forty characters make 80 bytes, the limit. One more "x" gives 81 bytes but only 41
    // characters, so a count of characters would wrongly let it pass.
    for (int i = 0; i < 40; ++i) eighty += "é";
    EXPECT_EQ(bv.setName(ZQSTRING(eighty)), 0);
    rc = bv.setName(ZQSTRING(eighty + "x"));
    EXPECT_EQ(rc, qmd::kTooLong);
    EXPECT_EQ(text(rc.GetExecutableName()), "QMDPBUSV");
    EXPECT_EQ(text(bv.getName()), eighty);
}

TEST_F(StepObject, StatusTexts) {
    db.setText("BV_Test", "Probe");
    struct Case {
        int status;
        int nls;
        const char* text;
    };
    // With nls 1 the configured text is used, so status 2 reads "Probe"; with nls 0 it reads
    // "Test" whatever is configured.
    for (const Case& c : {Case{1, 0, "Development"}, Case{2, 0, "Test"}, Case{3, 0, "Production"},
                          Case{4, 0, "None"}, Case{4, 1, "None"}, Case{2, 1, "Probe"}}) {
        const auto value = static_cast<BusinessView::statusEnum>(c.status);
        EXPECT_EQ(text(BusinessView::statusEnumToString(value, c.nls)), c.text) << c.status;
        // Only the statuses 1 to 3 are also converted back from their text.
        if (c.status <= 3) {
            EXPECT_EQ(BusinessView::statusEnumFromString(c.text, c.nls), value) << c.text;
        }
    }
    // A text that matches no status gives 0, which is none of the values used above.
    EXPECT_EQ(BusinessView::statusEnumFromString("development", 0), 0) << "case counts";
    EXPECT_EQ(BusinessView::statusEnumFromString("Test", 1), 0) << "not the configured text";
}

TEST_F(StepObject, StepTypeTexts) {
    db.setText("FILE_GROUP", "files");
    struct Case {
        int stepType;
        const char* text;
    };
    // 7 takes its configured text and 16 gives "Hidden" with none set here; the others give an
    // empty text, not an error.
    for (const Case& c : {Case{7, "files"}, Case{16, "Hidden"}, Case{12, ""}, Case{99, ""}, Case{10, ""}}) {
        auto bv = step(("type " + std::to_string(c.stepType)).c_str());
        // The type is written straight into the row, so the step must be read again before it can
        // answer with it.
        exec("UPDATE " + text(db.table("businessview")) + " SET populationType = " + std::to_string(c.stepType) +
             " WHERE rztid = '" + idOf(*bv) + "'");
        DIRId id = bv->getDIRId();
        ASSERT_EQ(bv->retrieveId(id), 0);
        EXPECT_EQ(text(bv->getStepTypeStr()), c.text) << c.stepType;
    }
}

TEST_F(StepObject, TheKernelsStepKind) {
    BusinessView fresh;
    fresh.setBVType(2);
    EXPECT_EQ(fresh.getBVTypeKernel(), 2u) << "not valid: the kind unchanged";
    auto noTarget = step("no target");
    // This is 0x10000 + 2: the kind 2 with a further bit above the low 16.
    EXPECT_EQ(noTarget->getBVTypeKernel(), 0x10002u);
    auto ir = warehouse("W", "DB", "host");
    auto dr = table(*ir, "DWH.SALES");
    ASSERT_EQ(dr->setMaxEditions(3), 0);
    ASSERT_EQ(dr->setCreateTarTab(1), 0);
    // The table is stored with these values before the step is linked to it; the step then reports
    // them as its own.
    ASSERT_EQ(dr->update(1), 0);
    auto withTarget = step("with target");
    target(*withTarget, *dr);
    EXPECT_EQ(withTarget->getBVTypeKernel(), 0u);
    EXPECT_EQ(withTarget->getMaxEditions(), 3);
    EXPECT_EQ(withTarget->getCreateTarTab(), 1);
}

TEST_F(StepObject, TheNextVersionCountsOnlyTheNamesFamily) {
    struct Row {
        const char* name;
        int version;
    };
    // For A_B only versions 1 and 4 count, giving 5. AXB_0003 would match if the underscore were a
    // wildcard, and A_B_00x1 with its 11 does not end in four digits.
    for (const Row& r : {Row{"A_B", 1}, Row{"A_B_0002", 4}, Row{"AXB_0003", 7}, Row{"A%B_0001", 9},
                         Row{"A_B_00x1", 11}, Row{"SALES_0007", 2}, Row{"SALES", 5}, Row{"SALES_07", 8}}) {
        auto bv = step(r.name);
        ASSERT_EQ(bv->setVersion(r.version), 0);
        ASSERT_EQ(bv->update(), 0);
    }
    struct Case {
        const char* name;
        int next;
    };
    // A suffix of four digits and trailing blanks are dropped before the search: SALES_0007 looks
    // up SALES, whose highest version is 5, and gives 6. SALES_07 has only two digits, so it is a
    // name of its own and gives 8 + 1. A name with no stored step gives 0, not 1.
    for (const Case& c : {Case{"A_B", 5}, Case{"A_B_0009  ", 5}, Case{"SALES_0007", 6}, Case{"SALES_07", 9},
                          Case{"AB", 0}, Case{"A%B", 10}}) {
        // Never stored: the name alone is enough for the lookup.
        BusinessView bv;
        ASSERT_EQ(bv.setName(c.name), 0);
        ZQRC rc;
        EXPECT_EQ(bv.getNextVersion(rc), c.next) << c.name;
        EXPECT_EQ(rc, 0);
    }
}

}  // namespace
