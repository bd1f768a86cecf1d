// Old subjects become subjects with processes: free steps by their target
// database (a "(2)" subject where a subject has the database's name), the
// steps of one old subject in its process, steps of several in the shared
// process; every step in one process; the processes' tables and groups;
// the old links gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "queries.h"
#include "releasesix.h"
#include "releasesixtesting.h"

namespace {

using migtest::shipped;
using progtest::text;
using r6test::q;
using r6test::Values;
using r6test::Names;
using r6test::Rows;

class ReleaseSixCollections : public r6test::ReleaseSixDatabase {
protected:
    ZQRC convert() { return migrateR6BVs(&db.connection(), db.prefix()); }
    // Each step's process and that process's subject, as "step:process:subject".
    Names membership() {
        Names out;
        for (const auto& r : rows("SELECT TRIM(b.rztid), p.name, s.name FROM " + t("businessview") + " b, " +
                                  t("relationship") + " pb, " + t("process") + " p, " + t("relationship") + " sp, " +
                                  t("subject") + " s WHERE pb.relation_name = 'Process_TO_BV' AND pb.target_rztid ="
                                  " b.rztid AND p.rztid = pb.source_rztid AND sp.relation_name = 'COLL_TO_Process'"
                                  " AND sp.target_rztid = p.rztid AND s.rztid = sp.source_rztid ORDER BY b.rztid"))
            out.push_back(r[0] + ":" + r[1] + ":" + r[2]);
        return out;
    }
};

// Database D1 has a namesake subject (old, with step X); D2 has none. F1
// writes to D1, F2 and F3 to D2, all free; M1 is in old subject Sales
// alone, Both in Sales and D1.
TEST_F(ReleaseSixCollections, EveryStepEndsInOneProcessOfASubject) {
    source("IR1", "D1");
    source("IR2", "D2");
    add("subject", "SUBJ1", "D1");
    add("subject", "SUBJ2", "Sales");
    for (const char* s : {"X", "F1", "F2", "F3", "M1", "Both"}) stepRow(s, std::string("step ") + s);
    link("BV_TO_TargetIR", "F1", "IR1");
    link("BV_TO_TargetIR", "F2", "IR2");
    link("BV_TO_TargetIR", "F3", "IR2");
    link("BV_TO_TargetIR", "X", "IR2");
    link("COLL_TO_BV", "SUBJ1", "X");
    link("COLL_TO_BV", "SUBJ2", "M1");
    link("COLL_TO_BV", "SUBJ1", "Both");
    link("COLL_TO_BV", "SUBJ2", "Both");
    ASSERT_EQ(convert(), 0);

    const std::string suffix = shipped(45305);
    EXPECT_EQ(membership(), (Names{"Both:" + shipped(45306) + ":" + shipped(45304),
                                   "F1:D1(2)" + suffix + ":D1(2)",
                                   "F2:D2" + suffix + ":D2",
                                   "F3:D2" + suffix + ":D2",
                                   "M1:Sales" + suffix + ":Sales",
                                   "X:D1" + suffix + ":D1"}));
    // Subjects and processes made for a database carry its id, and so does
    // the process of an old subject.
    EXPECT_EQ(rows("SELECT TRIM(rztid), name FROM " + t("subject") + " WHERE rztid IN ('IR1', 'IR2') ORDER BY rztid"),
              (Rows{{"IR1", "D1(2)"}, {"IR2", "D2"}}));
    EXPECT_EQ(value("SELECT TRIM(rztid) FROM " + t("process") + " WHERE name = " + q("Sales" + suffix)), "SUBJ2");
    EXPECT_EQ(rows("SELECT processType, scheduleActivated, SubjectName FROM " + t("process") + " WHERE rztid = 'IR1'"),
              (Rows{{"1", "0", ""}}));
    EXPECT_TRUE(pairs("COLL_TO_BV").empty());
}

// The processes take the tables of their steps and the groups of their
// targets and old subjects, each pair once; a process without groups takes
// the default groups unless it is of type 2 or 3.
TEST_F(ReleaseSixCollections, ProcessesTakeTheTablesAndGroupsOfTheirSteps) {
    source("IR1", "D1");
    add("subject", "SUBJ", "Sales");
    stepRow("M", "m");
    link("COLL_TO_BV", "SUBJ", "M");
    link("BV_TO_TargetIR", "M", "IR1");
    for (const char* r : {"BV_TO_Input_DR:TIN", "BV_TO_Output_DR:TOUT", "BV_TO_UDPManagedDR:TMAN"}) {
        const std::string s(r);
        link(s.substr(0, s.find(':')).c_str(), "M", s.substr(s.find(':') + 1));
    }
    for (const char* g : {"GTARGET", "GSUBJECT", "GDEFAULT", "GOTHER"})
        add("securitygroup", g, g, {{"ZQdefault", std::string(g) == "GDEFAULT" ? "1" : "0"}});
    link("IR_TO_SecGrTar_Rel", "IR1", "GTARGET");
    link("COLL_TO_SG", "SUBJ", "GSUBJECT");
    // One pair is there already (the process takes its subject's id): the
    // others are added all the same, and it stays once.
    link("Process_TO_DR", "SUBJ", "TIN");
    const Values process{{"scheduleActivated", "0"}, {"SubjectName", "''"}};
    for (const auto& [id, type] : {std::pair{"PSYS", "2"}, std::pair{"PNOTE", "3"}, std::pair{"PUSER", "1"}}) {
        Values v = process;
        v.push_back({"processType", type});
        add("process", id, id, v);
    }
    ASSERT_EQ(convert(), 0);

    EXPECT_EQ(pairs("Process_TO_DR"), (Names{"SUBJ>TIN", "SUBJ>TMAN", "SUBJ>TOUT"}));
    EXPECT_EQ(pairs("Process_TO_SG"), (Names{"PUSER>GDEFAULT", "SUBJ>GSUBJECT", "SUBJ>GTARGET"}));
    EXPECT_TRUE(pairs("COLL_TO_SG").empty());
}

TEST_F(ReleaseSixCollections, AnEmptyDatabaseGetsNothing) {
    const auto before = rowCounts();
    ASSERT_EQ(convert(), 0);
    EXPECT_EQ(rowCounts(), before);
}

// A second run makes nothing twice.
TEST_F(ReleaseSixCollections, ASecondRunAddsNothing) {
    source("IR2", "D2");
    stepRow("F", "f");
    link("BV_TO_TargetIR", "F", "IR2");
    ASSERT_EQ(convert(), 0);
    const auto after = rowCounts();
    ASSERT_EQ(convert(), 0);
    EXPECT_EQ(rowCounts(), after);
}

}  // namespace
