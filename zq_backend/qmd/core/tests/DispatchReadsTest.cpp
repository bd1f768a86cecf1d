// The reads kept for one dispatch (DispatchReads) on a control database:
// answered again on any thread that uses the keep, read again after a write
// of a table they name, a rollback or the keep's end. Rows changed behind
// the process's back (raw ODBC on the connection, as another program's
// write would, unseen by the process) show only when a read is made again.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "DispatchReads.h"
#include "QmdDatabase.h"
#include "RelationElement.h"
#include "Savepoint.h"
#include "TestObjects.h"
#include "ZQOdbcCursor.h"
#include "controlsql.h"

namespace {

std::string text(const ZQSTRING& s) { return s.toAscii(); }
std::string text(const DIRId& id) { return id.toString().toAscii(); }

class DispatchReadsTest : public ::testing::Test {
protected:
    // A statement on the control connection that the process does not see.
    void behindTheBack(const std::string& sql) {
        SQLHSTMT statement = SQL_NULL_HSTMT;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db.connection().handle(), &statement)));
        const SQLRETURN rc =
            SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << sql;
    }
    std::string table(const char* name) { return text(db.table(name)); }

    qmdtest::QmdDatabase db;
};

using DispatchKeep = DispatchReadsTest;

// What a second thread of the dispatch reads of a site and its links, after
// the first thread read both and both were changed behind the process's
// back, then after each kind of change the process makes itself.
TEST_F(DispatchKeep, AReadIsAnsweredOnEveryThreadOfTheDispatchUntilItsTableIsWrittenOrAllEnds) {
    using Keep = std::shared_ptr<DispatchReads>;
    struct Case {
        const char* what;
        std::function<void(Keep& keep, int n)> change;
        bool siteAgain;   // the site's row is read again
        bool linksAgain;  // its links are read again
        bool withScope = true;
    };
    const Case cases[] = {
        {"nothing happens", [](Keep&, int) {}, false, false},
        {"another table is written",
         [&](Keep&, int n) {
             TestStep other;
             ASSERT_EQ(other.setName(("other step " + std::to_string(n)).c_str()), 0);
             ASSERT_EQ(other.create(), 0);
         },
         false, false},
        {"another site is stored",
         [&](Keep&, int n) {
             TestSite other;
             ASSERT_EQ(other.setName(("other site " + std::to_string(n)).c_str()), 0);
             ASSERT_EQ(other.create(), 0);
         },
         true, false},
        {"a link of other objects is written",
         [&](Keep&, int n) {
             TestSite site;
             TestStep step;
             ASSERT_EQ(site.setName(("link site " + std::to_string(n)).c_str()), 0);
             ASSERT_EQ(site.create(), 0);
             ASSERT_EQ(step.setName(("link step " + std::to_string(n)).c_str()), 0);
             ASSERT_EQ(step.create(), 0);
             ASSERT_EQ(site.steps.addDB(&step, 0), 0);
         },
         true, true},
        {"a statement whose table cannot be told runs",
         [&](Keep&, int n) {
             ASSERT_EQ(db.exec(ZQSTRING("CREATE TABLE ") + db.table(("scratch" + std::to_string(n)).c_str()) +
                               " (x INTEGER)"),
                       0);
         },
         true, true},
        {"a savepoint is rolled back",
         [&](Keep&, int) {
             Savepoint unit(db.connection());
             ASSERT_EQ(unit.start(), 0);
             ASSERT_EQ(unit.rollback(), 0);
         },
         true, true},
        {"the dispatch ends", [](Keep& keep, int) { keep->end(); }, true, true},
        {"the thread does not use the keep", [](Keep&, int) {}, true, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(n);
        TestSite site;
        TestStep a, b;
        site.hostname = "before";
        ASSERT_EQ(site.setName(("site" + tag).c_str()), 0);
        ASSERT_EQ(site.create(), 0);
        ASSERT_EQ(a.setName(("a" + tag).c_str()), 0);
        ASSERT_EQ(a.create(), 0);
        ASSERT_EQ(b.setName(("b" + tag).c_str()), 0);
        ASSERT_EQ(b.create(), 0);
        ASSERT_EQ(site.steps.addDB(&a, 0), 0);
        DIRId id = site.getDIRId();

        Keep keep = DispatchReads::make();
        {
            const DispatchReads::Scope scope(keep);
            TestSite first;
            ASSERT_EQ(first.retrieveId(id), 0);
            ZQRC rc;
            ASSERT_EQ(first.steps.entries(rc), 1);
        }
        behindTheBack("UPDATE " + table("AgentSite") + " SET hostname = 'after' WHERE rztid = '" + text(id) + "'");
        behindTheBack("INSERT INTO " + table("RELATIONSHIP") +
                      " (relation_name, source_rztid, target_rztid) VALUES ('BV_TO_AgentSite', '" + text(id) + "', '" +
                      text(b.getDIRId()) + "')");
        c.change(keep, n);

        std::string hostname;
        int links = -1;
        std::thread([&] {
            const DispatchReads::Scope scope(c.withScope ? keep : nullptr);
            TestSite second;
            ASSERT_EQ(second.retrieveId(id), 0);
            hostname = second.hostname;
            ZQRC rc;
            links = second.steps.entries(rc);
            EXPECT_EQ(rc, 0);
        }).join();
        EXPECT_EQ(hostname, c.siteAgain ? "after" : "before");
        EXPECT_EQ(links, c.linksAgain ? 2 : 1);
    }
}

// A read kept with its leading rows only (its reader stopped early) serves
// those, and the statement gives the rows after them.
TEST_F(DispatchKeep, RowsBeyondThoseKeptComeFromTheStatement) {
    for (const char* name : {"m1", "m2", "m3"}) {
        TestSite site;
        site.hostname = "many";
        ASSERT_EQ(site.setName(name), 0);
        ASSERT_EQ(site.create(), 0);
    }
    // The names of the sites of hostname "many" in name order, at most limit (0: all).
    auto names = [&](std::size_t limit) {
        qmd::Statement cursor(db.connection());
        DIRSelect select(db.table("AgentSite"), " WHERE hostname = ? ORDER BY name");
        char host[] = "many";
        SQLLEN hostLength = 4;
        EXPECT_EQ(select.addParm(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 64, 0, host, sizeof host, &hostLength),
                  0);
        EXPECT_EQ(DIRBase::SQLSelect(select, cursor), 0);
        TestSite row;
        std::string out;
        ZQRC rc;
        while ((limit == 0 || out.size() < 3 * limit) && row.SQLFetch(select, cursor, rc) == 1)
            out += text(row.getName()) + " ";
        EXPECT_EQ(rc, 0);
        return out;
    };
    std::shared_ptr<DispatchReads> keep = DispatchReads::make();
    const DispatchReads::Scope scope(keep);
    EXPECT_EQ(names(1), "m1 ");
    behindTheBack("UPDATE " + table("AgentSite") + " SET name = 'm0' WHERE name = 'm1'");
    EXPECT_EQ(names(0), "m1 m2 m3 ") << "the first row kept, the others read";
    keep->end();
    EXPECT_EQ(names(0), "m0 m2 m3 ");
}

// The ids of a collection in its order, blank-separated; "failed" when the load fails.
std::string ids(RelationCollectionBase& links) {
    ZQRC rc;
    std::string out;
    for (RelationElement* e = links.getFirstElement(rc); e && rc == 0; e = links.getNextElement(rc))
        out += text(e->getId()) + " ";
    return rc == 0 ? out : "failed";
}

// Inside a keep, an owner's first link read brings its links of every
// relation on both sides: later reads of its other collections (one of a
// relation it has no rows of) give what the owner had then, rows added
// behind the process's back unseen, in the order of each relation's own
// read, which a read outside a keep gives too.
TEST_F(DispatchKeep, AnOwnersFirstLinkReadAnswersEveryRelationOfItOnBothSides) {
    TestStep step, before, after;
    TestSite site;
    ASSERT_EQ(step.setName("owner"), 0);
    ASSERT_EQ(step.create(), 0);
    ASSERT_EQ(before.setName("before"), 0);
    ASSERT_EQ(before.create(), 0);
    ASSERT_EQ(after.setName("after"), 0);
    ASSERT_EQ(after.create(), 0);
    ASSERT_EQ(site.setName("site"), 0);
    ASSERT_EQ(site.create(), 0);
    // Rows written against the ids' order, so that an unordered read shows it.
    ASSERT_EQ(step.postCascade.addDB(&after, 0), 0);
    ASSERT_EQ(step.postCascade.addDB(&before, 0), 0);
    ASSERT_EQ(before.postCascade.addDB(&step, 0), 0);
    ASSERT_EQ(step.agentSite.addDB(&site, 0), 0);
    const std::string b = text(before.getDIRId()), a = text(after.getDIRId()), s = text(site.getDIRId());
    const std::string own = text(step.getDIRId());
    DIRId id = step.getDIRId();
    const std::string cascade = b + " " + a + " ";

    std::shared_ptr<DispatchReads> keep = DispatchReads::make();
    {
        const DispatchReads::Scope scope(keep);
        TestStep first;
        ASSERT_EQ(first.retrieveId(id), 0);
        EXPECT_EQ(ids(first.postCascade), cascade);
    }
    // Rows of every relation and both sides of the owner, and of one it lacked.
    for (const std::string& row : {"'BV_POSTCASCADE_TO_BV', '" + own + "', '0000900001'",
                                   "'BV_POSTCASCADE_TO_BV', '0000900002', '" + own + "'",
                                   "'BV_POSTCASCADE_TO_BV', '0000000000', '" + own + "'",
                                   "'TEST_ONE_SIDED', '" + own + "', '" + s + "'"})
        behindTheBack("INSERT INTO " + table("RELATIONSHIP") + " (relation_name, source_rztid, target_rztid) VALUES (" +
                      row + ")");
    struct Read {
        const char* what;
        std::function<RelationCollectionBase&(TestStep&)> links;
        std::string kept;   // inside the keep
        std::string fresh;  // after it
    };
    const Read reads[] = {
        {"the relation read first", [](TestStep& t) -> RelationCollectionBase& { return t.postCascade; }, cascade,
         cascade + "0000900001 "},
        {"the same relation, the other side",
         [](TestStep& t) -> RelationCollectionBase& { return t.postCascadeFrom; }, b + " ",
         "0000000000 " + b + " 0000900002 "},
        {"another relation", [](TestStep& t) -> RelationCollectionBase& { return t.agentSite; }, s + " ", s + " "},
        {"a relation the owner had no rows of",
         [](TestStep& t) -> RelationCollectionBase& { return t.oneSided; }, "", s + " "},
    };
    std::thread([&] {
        const DispatchReads::Scope scope(keep);
        TestStep second;
        ASSERT_EQ(second.retrieveId(id), 0);
        for (const Read& r : reads) EXPECT_EQ(ids(r.links(second)), r.kept) << r.what;
    }).join();
    const std::uint64_t answered = keep->answered();
    EXPECT_GE(answered, 4u) << "the site and the owner's links answered from the keep";
    keep->end();
    TestStep third;
    ASSERT_EQ(third.retrieveId(id), 0);
    for (const Read& r : reads) EXPECT_EQ(ids(r.links(third)), r.fresh) << r.what << ", outside the keep";
}

// An owner with more links than are kept whole is read one relation at a
// time inside a keep, each read its own.
TEST_F(DispatchKeep, AnOwnerOfManyLinksIsReadOneRelationAtATime) {
    TestStep step;
    ASSERT_EQ(step.setName("many links"), 0);
    ASSERT_EQ(step.create(), 0);
    const std::string own = text(step.getDIRId());
    DIRId id = step.getDIRId();
    constexpr int kMany = 200;
    for (int i = 0; i < kMany; ++i) {
        char target[16];
        std::snprintf(target, sizeof target, "%010d", 800000 + i);
        behindTheBack("INSERT INTO " + table("RELATIONSHIP") +
                      " (relation_name, source_rztid, target_rztid) VALUES ('TEST_ONE_SIDED', '" + own + "', '" +
                      target + "')");
    }
    std::shared_ptr<DispatchReads> keep = DispatchReads::make();
    const DispatchReads::Scope scope(keep);
    TestStep reader;
    ASSERT_EQ(reader.retrieveId(id), 0);
    EXPECT_EQ(ids(reader.agentSite), "");
    const std::string insert = "INSERT INTO " + table("RELATIONSHIP") +
                               " (relation_name, source_rztid, target_rztid) VALUES ('BV_POSTCASCADE_TO_BV', '" + own;
    behindTheBack(insert + "', '0000900001')");
    EXPECT_EQ(ids(reader.postCascade), "0000900001 ") << "not from the owner's rows read before the insert";
    ZQRC rc;
    EXPECT_EQ(reader.oneSided.entries(rc), kMany);
    EXPECT_EQ(rc, 0);
    behindTheBack(insert + "', '0000900002')");
    TestStep other;
    ASSERT_EQ(other.retrieveId(id), 0);
    EXPECT_EQ(ids(other.postCascade), "0000900001 ") << "a relation read alone is kept as before";
}

// The first owner read of a keep brings the links of every relation of the
// objects the owner links to, on both sides: inside the keep their reads give
// what they had then (rows added behind the process's back unseen, in each
// relation's own order); an object of more links than are kept whole, and one
// two links away, are read for themselves. After the keep, every row shows.
TEST_F(DispatchKeep, TheFirstOwnerReadAlsoBringsTheLinksOfTheObjectsItLinksTo) {
    TestStep owner, next, busy, far, other;
    TestSite site;
    for (auto [step, name] : {std::pair<TestStep*, const char*>{&owner, "owner"}, {&next, "next"},
                              {&busy, "busy"}, {&far, "far"}, {&other, "other"}}) {
        ASSERT_EQ(step->setName(name), 0);
        ASSERT_EQ(step->create(), 0);
    }
    ASSERT_EQ(site.setName("site"), 0);
    ASSERT_EQ(site.create(), 0);
    ASSERT_EQ(owner.postCascade.addDB(&busy, 0), 0);
    ASSERT_EQ(owner.postCascade.addDB(&next, 0), 0);
    ASSERT_EQ(next.postCascade.addDB(&far, 0), 0);
    ASSERT_EQ(other.agentSite.addDB(&site, 0), 0);
    ASSERT_EQ(owner.agentSite.addDB(&site, 0), 0);
    const std::string relationship = "INSERT INTO " + table("RELATIONSHIP") +
                                     " (relation_name, source_rztid, target_rztid) VALUES (";
    auto link = [&](const char* relation, const std::string& source, const std::string& target) {
        behindTheBack(relationship + "'" + relation + "', '" + source + "', '" + target + "')");
    };
    for (int i = 0; i < 200; ++i) {
        char target[16];
        std::snprintf(target, sizeof target, "%010d", 800000 + i);
        link("TEST_ONE_SIDED", text(busy.getDIRId()), target);
    }
    const std::string o = text(owner.getDIRId()), n = text(next.getDIRId()), b = text(busy.getDIRId()),
                      f = text(far.getDIRId()), t = text(other.getDIRId()), s = text(site.getDIRId());
    std::shared_ptr<DispatchReads> keep = DispatchReads::make();
    const DispatchReads::Scope scope(keep);
    {
        TestStep first;
        DIRId id = owner.getDIRId();
        ASSERT_EQ(first.retrieveId(id), 0);
        ASSERT_EQ(ids(first.postCascade), n + " " + b + " ");
    }
    link("BV_POSTCASCADE_TO_BV", n, "0000900001");
    link("BV_POSTCASCADE_TO_BV", "0000900002", n);
    link("BV_TO_AgentSite", s, "0000900003");
    link("BV_POSTCASCADE_TO_BV", b, "0000900004");
    link("BV_POSTCASCADE_TO_BV", f, "0000900005");
    struct Read {
        const char* what;
        std::function<std::string()> links;
        std::string kept;   // inside the keep
        std::string fresh;  // after it
    };
    auto stepLinks = [](const TestStep& step, RelationCollectionBase& (*which)(TestStep&)) {
        return [&step, which] {
            TestStep reader;
            DIRId id = step.getDIRId();
            return reader.retrieveId(id) == 0 ? ids(which(reader)) : std::string("not read");
        };
    };
    const Read reads[] = {
        {"a linked step's relation", stepLinks(next, [](TestStep& r) -> RelationCollectionBase& { return r.postCascade; }),
         f + " ", f + " 0000900001 "},
        {"the other side of it",
         stepLinks(next, [](TestStep& r) -> RelationCollectionBase& { return r.postCascadeFrom; }), o + " ",
         o + " 0000900002 "},
        {"the linked site's steps",
         [&] {
             TestSite reader;
             DIRId id = site.getDIRId();
             return reader.retrieveId(id) == 0 ? ids(reader.steps) : std::string("not read");
         },
         o + " " + t + " ", o + " " + t + " 0000900003 "},
        {"a linked step of too many links",
         stepLinks(busy, [](TestStep& r) -> RelationCollectionBase& { return r.postCascade; }), "0000900004 ",
         "0000900004 "},
        {"a step two links away", stepLinks(far, [](TestStep& r) -> RelationCollectionBase& { return r.postCascade; }),
         "0000900005 ", "0000900005 "},
    };
    std::thread([&] {
        const DispatchReads::Scope inner(keep);
        for (const Read& r : reads) EXPECT_EQ(r.links(), r.kept) << r.what;
    }).join();
    keep->end();
    for (const Read& r : reads) EXPECT_EQ(r.links(), r.fresh) << r.what << ", outside the keep";
}

// Inside a keep, the first read by id of a table asks in the same statement
// for the rows of the ids the links brought: the reads by id of the others
// (rows changed behind the process's back since) are answered from it; an
// id of no row of the table reads as none, inside the keep and out.
TEST_F(DispatchKeep, AReadByIdAlsoFetchesTheRowsOfTheIdsTheLinksBrought) {
    TestSite site;
    ASSERT_EQ(site.setName("linking"), 0);
    ASSERT_EQ(site.create(), 0);
    for (const char* name : {"s1", "s2", "s3"}) {
        TestStep step;
        step.contact = "before";
        ASSERT_EQ(step.setName(name), 0);
        ASSERT_EQ(step.create(), 0);
        ASSERT_EQ(site.steps.addDB(&step, 0), 0);
    }
    behindTheBack("INSERT INTO " + table("RELATIONSHIP") +
                  " (relation_name, source_rztid, target_rztid) VALUES ('BV_TO_AgentSite', '" + text(site.getDIRId()) +
                  "', '9999999999')");
    DIRId id = site.getDIRId();
    // The steps' names and contacts in link order, then the code that ended the walk.
    auto walk = [&](const std::function<void()>& between) {
        TestSite reader;
        EXPECT_EQ(reader.retrieveId(id), 0);
        ZQRC rc;
        std::string out;
        TestStep* step = reader.steps.getFirst(rc);
        between();
        for (; step; step = reader.steps.getNext(rc)) out += text(step->getName()) + "=" + step->contact + " ";
        return out + std::to_string(rc.GetCode());
    };
    const std::string before = walk([] {});
    ASSERT_EQ(before.substr(0, 30), "s1=before s2=before s3=before ");
    ASSERT_NE(before.substr(30), "0") << "the id of no step ends the walk";
    std::shared_ptr<DispatchReads> keep = DispatchReads::make();
    {
        const DispatchReads::Scope scope(keep);
        EXPECT_EQ(walk([&] {
                      behindTheBack("UPDATE " + table("BusinessView") + " SET contact = 'after'");
                  }),
                  before)
            << "the first step's read brought the others' rows";
    }
    keep->end();
    std::string after = before;
    for (std::size_t at; (at = after.find("before")) != std::string::npos;) after.replace(at, 6, "after");
    EXPECT_EQ(walk([] {}), after);
}

// The table that a statement may write, as the write watch tells it.
TEST(DispatchKeepWrites, TheTableOfAWriteIsToldOrEveryTableCounts) {
    struct Case {
        const char* statement;
        const char* table;  // "" for every table
        bool changesNone;
    };
    const Case cases[] = {
        {"UPDATE zqt_1.edition SET status = ? WHERE editionnumber = ?", "edition", false},
        {"insert into \"zqt_1\".\"RELATIONSHIP\"(relation_name) values (?)", "relationship", false},
        {"  DELETE FROM zqt_1.BusinessView WHERE rztid = ?", "businessview", false},
        {"DELETE zqt_1.BusinessView", "", false},
        {"CREATE TABLE zqt_1.t (x INTEGER)", "", false},
        {"WITH gone AS (DELETE FROM zqt_1.map RETURNING rztid) SELECT 1", "", false},
        {"SAVEPOINT unit1", "", true},
        {"RELEASE SAVEPOINT unit1", "", true},
    };
    for (const Case& c : cases) {
        bool none = false;
        EXPECT_EQ(DispatchReads::writtenTable(c.statement, none), c.table) << c.statement;
        EXPECT_EQ(none, c.changesNone) << c.statement;
    }
}

}  // namespace
