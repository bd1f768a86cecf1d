// Trigger programs become steps: the new step's name, values, process,
// agent site, program instance with the trigger's parameters, cascades and
// tables; the trigger rows go; a name is fitted into 80 bytes on a
// character boundary and made unique; nothing happens at the release-6 level.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AggreFunc.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "ProgFunc.h"
#include "TrigFunc.h"
#include "migrationnames.h"
#include "queries.h"
#include "releasesix.h"
#include "releasesixtesting.h"
#include "utf8.h"

namespace {

using progtest::text;
using r6test::q;
using r6test::Rows;

class TriggerConversion : public r6test::ReleaseSixDatabase {
protected:
    // A step "owner" in Test with a persistent target table, a source table,
    // source and target databases, an agent site, in process "proc"; a
    // definition in a group of type 10; a trigger "trigger" of it with two
    // parameters that starts "on success" and, on failure, "on failure". A
    // trigger answers with its definition's name, which names its step.
    void SetUp() override {
        source("SRC", "source db");
        source("TGT", "target db");
        table("TS", "source db", "src_t");
        table("TT", "target db", "tgt_t", {{"persistentFlag", "1"}});
        stepRow("O", "owner", {{"status", "'Test'"}});
        stepRow("S1", "on success");
        stepRow("S2", "on failure");
        link("BV_TO_Input_DR", "O", "TS");
        link("BV_TO_Output_DR", "O", "TT");
        link("BV_TO_TargetIR", "O", "TGT");
        link("BV_TO_SourceIR", "O", "SRC");
        add("agentsite", "AS", "agent");
        link("BV_TO_AgentSite", "AS", "O");
        add("process", "P", "proc", {{"processType", "1"}, {"scheduleActivated", "0"}, {"SubjectName", "''"}});
        link("Process_TO_BV", "P", "O");
        link("Process_TO_DR", "P", "TS");
        link("Process_TO_DR", "P", "TT");
        programGroup = group("replication");
        ASSERT_EQ(programGroup->setGroupType(REPLICATION_GROUP), 0);
        ASSERT_EQ(programGroup->update(), 0);
        ASSERT_EQ(definition.setName("definition"), 0);
        ASSERT_EQ(definition.setProgramName("prog.exe"), 0);
        ASSERT_EQ(definition.create(1), 0);
        ASSERT_EQ(definition.setUDPGrouping(programGroup.get()), 0);
        trigger("O", "trigger", {"S1"}, {"S2"}, {1, 2});
    }
    std::unique_ptr<BusinessView> loaded(const std::string& id) {
        auto bv = std::make_unique<BusinessView>();
        DIRId stepId{ZQSTRING(id)};
        EXPECT_EQ(bv->retrieveId(stepId), 0) << id;
        return bv;
    }
    void trigger(const std::string& owner, const char* name, std::vector<std::string> onSuccess,
                 std::vector<std::string> onFailure, std::initializer_list<int> orderNos) {
        auto o = loaded(owner);
        auto t = std::make_unique<TrigFunc>();
        ASSERT_EQ(t->setName(name), 0);
        ASSERT_EQ(o->createTrigFunc(t.get(), &definition), 0);
        ASSERT_EQ(t->setProgParmList(parmList(orderNos)), 0);
        for (const std::string& s : onSuccess) ASSERT_EQ(t->addTriggeredBV(loaded(s).get()), 0);
        for (const std::string& s : onFailure) ASSERT_EQ(t->addTriggeredBVFail(loaded(s).get()), 0);
        ASSERT_EQ(db.connection().commit(), 0);
    }
    ZQRC convert() { return migrateR6TrigFuncs(&db.connection(), db.prefix()); }
    std::string idOfStep(const std::string& name) {
        return value("SELECT TRIM(rztid) FROM " + t("businessview") + " WHERE name = " + q(name));
    }
    // The names of the steps that the step starts on success (on failure).
    std::vector<std::string> started(BusinessView& from, bool onFailure) {
        std::vector<std::string> names;
        BusinessView s;
        for (ZQRC rc = onFailure ? s.listFirstByPostCascadeFail(&from) : s.listFirstByPostCascade(&from); rc == 0;
             rc = s.listNext())
            names.push_back(progtest::text(s.getName()));
        return names;
    }
    long long triggerRows() {
        return count("progfunc2", "WHERE uniqueKey LIKE '%TrigFunc%'") +
               count("relationship", "WHERE relation_name IN ('BV_TO_TrigFunc', 'BV_TO_TriggeredFrom',"
                                     " 'BV_TO_TrigFromFail', 'UDP_TO_TrigFuncs', 'ProgParm_TO_TrigFunc')");
    }

    std::unique_ptr<UDPGrouping> programGroup;
    ProgFunc definition;
};

TEST_F(TriggerConversion, ATriggerBecomesAStepThatItsOwnerStarts) {
    const long long parmsBefore = count("progparm");
    ASSERT_EQ(convert(), 0);
    const std::string id = idOfStep("owner - definition");
    ASSERT_NE(id, "<none>");
    EXPECT_EQ(zqtest::queryRows(db.connection(), "SELECT status, persistentFlag, atomic_flag, by_req_schedule, bvType,"
                                                 " populationType FROM " + db.table("businessview") +
                                                 " WHERE rztid = " + ZQSTRING(q(id))),
              (Rows{{"Test", "1", "1", "1", "3", "10"}}));
    EXPECT_EQ(pairs("Process_TO_BV"), (std::vector<std::string>{"P>" + id, "P>O"}));
    EXPECT_EQ(pairs("BV_TO_AgentSite"), (std::vector<std::string>{"AS>" + id, "AS>O"}));
    auto made = loaded(id), owner = loaded("O"), s1 = loaded("S1"), s2 = loaded("S2");
    ZQRC rc;
    AggreFunc* instance = made->getAggreFunc(rc);
    ASSERT_TRUE(instance) << progtest::everything(rc);
    EXPECT_EQ(instance->getProgFunc(rc)->getName(), ZQSTRING("definition"));
    EXPECT_EQ(instance->getProgParmList(rc)->entries(), 2u);
    EXPECT_EQ(started(*owner, false), (std::vector<std::string>{"owner - definition"}));
    EXPECT_EQ(started(*made, false), (std::vector<std::string>{"on success"}));
    EXPECT_EQ(started(*made, true), (std::vector<std::string>{"on failure"}));
    EXPECT_EQ(made->getSourceIR(rc)->getName(), ZQSTRING("source db"));
    EXPECT_EQ(made->getTargetIR(rc)->getName(), ZQSTRING("target db"));
    EXPECT_EQ(progtest::idOf(*made->getTargetResource(rc)).substr(0, 2), "TT");
    EXPECT_EQ(pairs("BV_TO_Input_DR"), (std::vector<std::string>{id + ">TS", "O>TS"}));
    EXPECT_EQ(triggerRows(), 0);
    // The trigger's parameters went with it; the instance has copies.
    EXPECT_EQ(count("progparm"), parmsBefore);
}

// An owner in no process: the new step joins none and the next trigger is
// converted; a name that a step has already gets a number.
TEST_F(TriggerConversion, AnOwnerInNoProcessAndATakenName) {
    stepRow("Q", "lonely");
    trigger("Q", "late", {}, {}, {});
    stepRow("X", "owner - definition");
    ASSERT_EQ(convert(), 0);
    const std::string lonely = idOfStep("lonely - definition");
    ASSERT_NE(lonely, "<none>");
    EXPECT_EQ(count("relationship", "WHERE relation_name = 'Process_TO_BV' AND target_rztid = " + q(lonely)), 0);
    const std::string numbered = idOfStep("owner - definition (2)");
    ASSERT_NE(numbered, "<none>");
    EXPECT_EQ(pairs("Process_TO_BV"), (std::vector<std::string>{"P>" + numbered, "P>O"}));
    EXPECT_EQ(triggerRows(), 0);
}

// A taken name that fills the 80 bytes already: the number takes the place
// of its end.
TEST_F(TriggerConversion, ATakenNameOf80BytesIsNumberedWithinThem) {
    const std::string owner(78, 'o');
    stepRow("L", owner);
    trigger("L", "late", {}, {}, {});
    const std::string fitted = std::string(67, 'o') + " - definition";
    ASSERT_EQ(fitted.size(), 80u);
    stepRow("X", fitted);
    ASSERT_EQ(convert(), 0);
    EXPECT_NE(idOfStep(fitted.substr(0, 76) + " (2)"), "<none>");
}

TEST_F(TriggerConversion, AtTheReleaseSixLevelNothingChanges) {
    setLevel("MIGRATELEVEL71");
    const long long steps = count("businessview"), rows = triggerRows();
    ASSERT_EQ(convert(), 0);
    EXPECT_EQ(count("businessview"), steps);
    EXPECT_EQ(triggerRows(), rows);
}

struct NameCase {
    const char* what;
    std::u16string owner, trigger, want;
};

TEST(TriggerConversionNames, FittedInto80BytesOnACharacterBoundary) {
    const std::u16string a79(79, u'a'), a76(76, u'a'), umlauts(50, u'ä'), t77(77, u't'), t90(90, u't');
    const NameCase cases[] = {
        {"short", u"owner", u"T", u"owner - T"},
        {"79 single-byte characters", a79, u"T", a76 + u" - T"},
        {"two-byte characters", umlauts, u"T", std::u16string(38, u'ä') + u" - T"},
        {"odd room for two-byte characters", u"b" + umlauts, u"T", u"b" + std::u16string(37, u'ä') + u" - T"},
        {"a trigger name of 77 bytes", u"owner", t77, t77},
        {"a longer trigger name", u"owner", t90, std::u16string(80, u't')},
        {"four-byte characters", std::u16string(20, u'x') + u"\U0001F600\U0001F600" + a79, u"T",
         std::u16string(20, u'x') + u"\U0001F600\U0001F600" + std::u16string(48, u'a') + u" - T"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ZQSTRING name = qmd::triggerStepName(c.owner, c.trigger);
        EXPECT_TRUE(name == ZQSTRING(c.want)) << text(name);
        EXPECT_LE(rw::utf8Length(name), 80u);
    }
}

}  // namespace
