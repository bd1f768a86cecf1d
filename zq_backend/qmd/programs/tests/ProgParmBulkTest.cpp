// An owner's whole parameter list: stored in one call under allocated ids,
// read back, removed, each all or nothing.
#include <set>
#include <string>

#include "ProgParm.h"
#include "progtesting.h"
#include "qmdfailure.h"

namespace {

using progtest::text;

class ProgParmBulk : public progtest::ProgramDatabase {
protected:
    void SetUp() override { makeDefinition(program, "program"); }

    ProgFunc program;
    ProgParm writer;
};

TEST_F(ProgParmBulk, ADefinitionsListIsStoredReadBackAndRemoved) {
    const ZQSTRING longValue(std::string(3001, 'L'));
    addParm("password", 1, PASSWORD, "pwd");
    addParm("long", 2, CHARACTER, longValue);
    addParm("number", 3, NUMERIC, "17");
    const ZQRC created = writer.createProgParms(&list, &program);
    ASSERT_EQ(created, 0) << text(created.GetSystemMessage());

    EXPECT_EQ(count("progparm"), 3);
    EXPECT_EQ(linksOf(program), 3);
    EXPECT_EQ(count("rztstrings", "WHERE name = 'parmDataXLong'"), 1);
    const ZQSTRING passwordRow = " WHERE rztid = '" + parms[0]->getDIRId().toString() + "'";
    EXPECT_EQ(db.number("SELECT length(BinaryPassword) FROM " + db.table("progparm") + passwordRow),
              8);
    EXPECT_EQ(db.number("SELECT count(*) FROM " + db.table("progparm") + passwordRow +
                        " AND parmDataLong = ''"),
              1);
    // The ids came from the allocator: a parameter stored afterwards takes another.
    std::set<std::string> ids;
    for (const auto& p : parms) {
        EXPECT_EQ(p->isValid(), 1);
        ids.insert(text(p->getDIRId().toString()));
    }
    EXPECT_EQ(ids.size(), 3u);
    ProgParm later;
    ASSERT_EQ(later.create(true), 0);
    EXPECT_EQ(ids.count(text(later.getDIRId().toString())), 0u);

    ZQLIST<ProgParm*> read;
    ASSERT_EQ(ProgParm::populateProgParmList(&read, &program), 0);
    ASSERT_EQ(read.entries(), 3u);
    const ZQSTRING expected[] = {"pwd", longValue, "17"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read[i]->getName(), parms[i]->getName());
        EXPECT_EQ(read[i]->getParmDataType(), parms[i]->getParmDataType());
        EXPECT_EQ(read[i]->getParmData(), expected[i]);
        delete read[i];
    }

    ASSERT_EQ(writer.removeProgParm(&program), 0);
    EXPECT_EQ(count("progparm"), 1);  // the one stored afterwards
    EXPECT_EQ(count("rztstrings", "WHERE name = 'parmDataXLong'"), 0);
    EXPECT_EQ(linksOf(program), 0);
    // Nothing left to remove: success without a statement.
    EXPECT_EQ(writer.removeProgParm(&program), 0);
}

TEST_F(ProgParmBulk, AListOf3000IsStoredInOneCallOrNotAtAll) {
    for (int i = 0; i < 3000; ++i) addParm(i == 2999 ? "last" : "p", i + 1, CHARACTER, "v");
    ASSERT_EQ(db.refuseLinks("INSERT", "target_rztid", "progparm", "last"), 0);
    const ZQRC refused = writer.createProgParms(&list, &program);
    EXPECT_NE(refused, 0);
    EXPECT_EQ(count("progparm"), 0);
    EXPECT_EQ(count("relationship"), 0);
    EXPECT_EQ(parms.front()->isValid(), 0);

    ASSERT_EQ(parms.back()->setName("last one"), 0);
    const ZQRC created = writer.createProgParms(&list, &program);
    ASSERT_EQ(created, 0) << text(created.GetSystemMessage());
    EXPECT_EQ(count("progparm"), 3000);
    EXPECT_EQ(db.number("SELECT count(DISTINCT rztid) FROM " + db.table("progparm")), 3000);
    EXPECT_EQ(db.number("SELECT count(DISTINCT update_ts) FROM " + db.table("progparm")), 1);
    EXPECT_EQ(linksOf(program), 3000);
}

TEST_F(ProgParmBulk, ARemoveThatFailsLeavesEveryRow) {
    addParm("kept", 1, CHARACTER, ZQSTRING(std::string(3001, 'L')));
    addParm("also kept", 2, CHARACTER, "v");
    ASSERT_EQ(writer.createProgParms(&list, &program), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    // The links go last, after the parameter rows: refused by their source.
    ASSERT_EQ(db.refuseLinks("DELETE", "source_rztid", "progfunc2", "program"), 0);
    EXPECT_NE(writer.removeProgParm(&program), 0);
    // The parameter rows and long values went first; the failed link delete
    // brings them back.
    EXPECT_EQ(count("progparm"), 2);
    EXPECT_EQ(count("rztstrings", "WHERE name = 'parmDataXLong'"), 1);
    EXPECT_EQ(linksOf(program), 2);
}

TEST_F(ProgParmBulk, WhatCannotBeStoredIsRefusedBeforeAnyRow) {
    ZQLIST<ProgParm*> empty;
    EXPECT_EQ(writer.createProgParms(&empty, &program), qmd::kNoDatesToCreate);  // 3775
    addParm("p", 1, CHARACTER, "v");
    EXPECT_EQ(writer.createProgParms(&list, nullptr), qmd::kNullObject);
    ZQLIST<ProgParm*> withNull;
    withNull.append(nullptr);
    EXPECT_EQ(writer.createProgParms(&withNull, &program), qmd::kNullObject);
    addParm("too long", 2, CHARACTER, ZQSTRING(std::string(DIRString::kMaxBytes + 1, 'x')));
    EXPECT_EQ(writer.createProgParms(&list, &program), qmd::kTooLong);
    EXPECT_EQ(count("progparm"), 0);
    EXPECT_EQ(count("relationship"), 0);
    EXPECT_EQ(writer.removeProgParm(nullptr), qmd::kNullObject);
}

TEST_F(ProgParmBulk, TheListsOfAnOwnerComeByOrderNumberBothWays) {
    addParm("b", 2, CHARACTER, "two");
    addParm("c", 3, CHARACTER, "three");
    addParm("a", 1, CHARACTER, "one");
    ASSERT_EQ(writer.createProgParms(&list, &program), 0);
    auto walk = [](ProgParm& p, ZQRC rc) {
        std::string names;
        for (; rc == 0; rc = p.listNext()) names += text(p.getName());
        EXPECT_EQ(rc, qmd::kNotFound);
        EXPECT_EQ(p.listNext(), qmd::kNoListing);
        return names;
    };
    ProgParm reader;
    EXPECT_EQ(walk(reader, reader.listFirstByRef(&program)), "abc");
    EXPECT_EQ(walk(reader, reader.listFirstByRefDesc(&program)), "cba");
    EXPECT_EQ(walk(reader, reader.sync_listFirstByRef(&program)), "abc");
    ASSERT_EQ(reader.sync_listFirstByRef(&program), 0);
    EXPECT_EQ(reader.sync_listNext(), 0);
    EXPECT_EQ(reader.getName(), ZQSTRING("b"));

    ProgFunc other;
    makeDefinition(other, "other");
    EXPECT_EQ(reader.listFirstByRef(&other), qmd::kNotFound);
    ZQLIST<ProgParm*> none;
    EXPECT_EQ(ProgParm::populateProgParmList(&none, &other), 0);
    EXPECT_EQ(none.entries(), 0u);
    EXPECT_EQ(ProgParm::populateProgParmList(&none, nullptr), qmd::kNullObject);
}

}  // namespace
