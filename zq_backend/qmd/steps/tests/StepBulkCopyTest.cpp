// The bulk copies of a deep copy: a table's columns to another table and a
// step's maps to another step, under new ids from the allocator, with every
// copied row linked, and nothing left of a copy that fails part-way.
#include "bulktesting.h"
#include "loggedonuser.h"
#include "sqlerrors.h"

using namespace steptest;

namespace {

// Builds a step with three maps, a second step without maps and four tables, runs the two bulk
// copies between them and compares the database before and after. The copies are told by ids and
// names what to copy, so old is just the object they are called on, even when another step is the
// source. Where maps are to write to the new table, its columns have to be copied first, because
// each map's output is found there by column name. Failed copies are checked by row counts, which
// must not change.
class StepBulkCopy : public BulkDatabase {
protected:
    void SetUp() override {
        BulkDatabase::SetUp();
        ir = warehouse("WH", "SALES", "h1");
        src = table(*ir, "S.SRC");
        tgt = table(*ir, "T.TGT");
        copy = table(*ir, "T.COPY");
        empty = table(*ir, "T.EMPTY");
        columns(*src, {{"A"}, {"B", "VARCHAR", 1, 0, 20}});
        // copy and empty get no columns here: the tests fill copy themselves when they need it,
        // and empty stays bare for the no-data case.
        columns(*tgt, {{"X"}, {"Y", "VARCHAR", 1, 0, 20}, {"Z", "DECIMAL", 0}});
        old = step("LOAD");
        fresh = step("LOAD COPY");
        source(*old, *src);
        target(*old, *tgt);
        // Two maps share a sequence number: a copy is paired with its own
        // map by id, not by number.
        m1 = map(*old, Map::AttributeMap, 1, "S.A + 1", col("S.SRC.A"), col("T.TGT.X"));
        // The three maps differ in what they carry: the first has an expression and an input, this
        // one an expression without an input, the next an input without an expression.
        m2 = map(*old, Map::Literal, 2, "'lit'", "", col("T.TGT.Y"));
        m3 = map(*old, Map::AttributeMap, 2, "", col("S.SRC.B"), col("T.TGT.Z"));
    }
    // The user id is set through a free function and not held by the fixture, so it is cleared
    // after each test to keep "copier" out of the next one.
    void TearDown() override { clearLoggedOnUser(); }

    std::string col(const char* qualified) { return ids.at(qualified); }

    // The columns tied to the table: id, name, seqno, type, irname, drname,
    // schema, table name, updater.
    std::vector<std::vector<std::string>> columnsOf(const DataResource& dr) {
        // The columns are found through their links and not by table name, so a copied row without
        // its link would be missing from the result. The order by seqno lets the tests compare by
        // index.
        return query("SELECT a.rztid, a.largename, a.seqno, a.odbcdatatype, a.irname, a.drname, a.largedrschemaname, "
                     "a.largedrtablename, a.updated_by",
                     "attribute",
                     "a WHERE a.rztid IN (SELECT target_rztid FROM " + text(db.table("relationship")) +
                         " WHERE relation_name = 'DR_TO_Attr_Rel' AND source_rztid = '" + idOf(dr) +
                         "') ORDER BY a.seqno");
    }

    ZQRC copyColumns(const char* irname, const char* drname, DataResource& from, DataResource& to) {
        DIRId f = from.getDIRId(), t = to.getDIRId();
        return old->CopyAttributes(irname, drname, f, t);
    }
    ZQRC copyMaps(BusinessView& from, BusinessView& to, bool copyTarget) {
        DIRId f = from.getDIRId(), t = to.getDIRId();
        // The names go new step first, the ids old step first. Swapping either pair would still
        // compile.
        return old->CopyMaps(to.getName(), from.getName(), "WH", "T.COPY", f, t, copyTarget);
    }
    // Every row count the copies could change.
    std::vector<long long> counts() {
        return {count("attribute"), count("map"), count("relationship"), count("RZTSTRINGS")};
    }

    std::unique_ptr<InformationResource> ir;
    std::unique_ptr<DataResource> src, tgt, copy, empty;
    std::unique_ptr<BusinessView> old, fresh;
    std::string m1, m2, m3;
};

TEST_F(StepBulkCopy, CopyAttributesCopiesEveryColumnUnderNewIdsLinkedToTheNewTable) {
    setLoggedOnUserId("copier");
    // Taken before the copy, so an id missing from this set is a new one and not a reused one.
    const std::set<std::string> before = storedIds();
    ASSERT_EQ(copyColumns("WH", "T.COPY", *tgt, *copy), 0);

    const auto copied = columnsOf(*copy);
    ASSERT_EQ(copied.size(), 3u);
    // A set drops duplicates, so a size of 3 at the end proves that the three ids differ.
    std::set<std::string> newIds;
    const char* names[] = {"X", "Y", "Z"};
    const char* types[] = {"INTEGER", "VARCHAR", "DECIMAL"};
    for (std::size_t i = 0; i < copied.size(); ++i) {
        const auto& c = copied[i];
        EXPECT_EQ(before.count(c[0]), 0u) << c[0];
        newIds.insert(c[0]);
        EXPECT_EQ(c[1], names[i]);
        EXPECT_EQ(c[2], std::to_string(i + 1));
        EXPECT_EQ(c[3], types[i]);
        EXPECT_EQ(c[4], "WH");
        // "T.COPY" is stored as its two parts, schema "T" and table "COPY", and the drname field
        // stays empty.
        EXPECT_EQ(c[5], "");
        EXPECT_EQ(c[6], "T");
        EXPECT_EQ(c[7], "COPY");
        EXPECT_EQ(c[8], "copier");
    }
    EXPECT_EQ(newIds.size(), 3u);
    EXPECT_EQ(count("attribute", "WHERE update_ts IS NULL"), 0);
    // The source keeps its own columns.
    EXPECT_EQ(columnsOf(*tgt).size(), 3u);
    // Counting the links as well shows that they were not moved to the new table.
    EXPECT_EQ(rows("DR_TO_Attr_Rel", idOf(*tgt)), 3);
}

TEST_F(StepBulkCopy, CopyAttributesSplitsTheNameAndBindsNamesAsTheyAre) {
    struct Case {
        const char* irname;
        const char* drname;
        const char* schema;
        const char* table;
    };
    // The name is split at its first dot: "A.B.C" gives schema "A" and table "B.C", and "ORDERS"
    // without a dot gives an empty schema. The quotes would end an SQL literal early if the names
    // were pasted into the statement.
    const Case cases[] = {
        {.irname = "WH", .drname = "ORDERS", .schema = "", .table = "ORDERS"},
        {.irname = "O'HARE", .drname = "S'1.T'1", .schema = "S'1", .table = "T'1"},
        {.irname = "WH", .drname = "A.B.C", .schema = "A", .table = "B.C"},
    };
    for (const Case& c : cases) {
        // Each case has its own destination, so the two columns counted below come from that copy
        // alone.
        auto to = table(*ir, (std::string("X.") + c.table).c_str());
        ASSERT_EQ(copyColumns(c.irname, c.drname, *src, *to), 0) << c.drname;
        const auto copied = columnsOf(*to);
        ASSERT_EQ(copied.size(), 2u) << c.drname;
        for (const auto& row : copied) {
            // The table was made in "WH", so finding "O'HARE" here shows that the stored name
            // comes from the argument.
            EXPECT_EQ(row[4], c.irname);
            EXPECT_EQ(row[6], c.schema);
            EXPECT_EQ(row[7], c.table);
        }
    }
}

TEST_F(StepBulkCopy, CopyAttributesOfATableWithoutColumnsIsTheNoDataFailureAndWritesNothing) {
    const auto before = counts();
    const ZQRC rc = copyColumns("WH", "T.COPY", *empty, *copy);
    EXPECT_NE(rc, 0);
    // The reason is in the secondary code; the main code is only required to be nonzero.
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlNoData);
    EXPECT_EQ(counts(), before);
}

TEST_F(StepBulkCopy, ACopyThatFailsPartWayLeavesNothing) {
    // The copies' own links are refused: the rows copied before them go too.
    ASSERT_EQ(db.refuseLinks("INSERT", "target_rztid", "businessview", "LOAD COPY"), 0);
    const auto before = counts();
    EXPECT_NE(copyMaps(*old, *fresh, false), 0);
    EXPECT_EQ(counts(), before);
    // This looks by step name, so it would also find a map row left behind without its link.
    EXPECT_TRUE(mapsNamed("LOAD COPY").empty());
}

TEST_F(StepBulkCopy, CopyMapsCopiesEveryMapWithItsLinksAndExpression) {
    setLoggedOnUserId("copier");
    // Without this step the map copy would fail, since T.COPY would have no column named X, Y or Z
    // to link to.
    ASSERT_EQ(copyColumns("WH", "T.COPY", *tgt, *copy), 0);
    const std::set<std::string> before = storedIds();
    ASSERT_EQ(copyMaps(*old, *fresh, true), 0);

    const auto olds = mapsOf(*old);
    const auto news = mapsOf(*fresh);
    ASSERT_EQ(news.size(), 3u);
    ASSERT_EQ(olds.size(), 3u);
    std::map<std::string, std::string> copyColumn;  // old table's column -> the copy's namesake
    // For the copied column X, the key is the id of T.TGT.X and the value the id of X in T.COPY. A
    // map that wrote to the first must have a copy that writes to the second.
    for (const auto& c : columnsOf(*copy)) copyColumn[col(("T.TGT." + c[1]).c_str())] = c[0];
    std::set<std::string> newIds;
    for (std::size_t i = 0; i < news.size(); ++i) {
        const StoredMap &o = olds[i], &n = news[i];
        EXPECT_EQ(before.count(n.id), 0u) << n.id;
        newIds.insert(n.id);
        EXPECT_EQ(n.name, o.name);
        EXPECT_EQ(n.type, o.type);
        EXPECT_EQ(n.seqNo, o.seqNo);
        EXPECT_EQ(n.input, o.input) << n.name;  // the same source column, not copied
        // at() throws for an output that is not a column of T.TGT, so a bad pairing cannot pass as
        // an empty id.
        EXPECT_EQ(n.output, copyColumn.at(o.output)) << n.name;
        EXPECT_EQ(n.expression, o.expression) << n.name;
    }
    EXPECT_EQ(newIds.size(), 3u);
    // The loop shows only that old and new agree; a fixed value rules out that both are empty.
    EXPECT_EQ(news[0].expression, "S.A + 1");
    EXPECT_EQ(news[1].input, "");  // the literal reads no column
    // Named for the new step, updated by the user, and the old maps as they were.
    EXPECT_EQ(count("map", "WHERE bvname = 'LOAD COPY' AND updated_by = 'copier'"), 3);
    EXPECT_EQ(mapsNamed("LOAD").size(), 3u);
    EXPECT_EQ(olds[0].output, col("T.TGT.X"));
}

TEST_F(StepBulkCopy, CopyMapsWithoutTheTargetLinksNoOutputColumn) {
    // The columns of T.COPY were not copied here, yet the call succeeds: without the target no
    // namesake is looked for.
    ASSERT_EQ(copyMaps(*old, *fresh, false), 0);
    const auto news = mapsOf(*fresh);
    ASSERT_EQ(news.size(), 3u);
    for (const auto& n : news) EXPECT_EQ(n.output, "") << n.name;
}

TEST_F(StepBulkCopy, CopyMapsToATableWithoutNamesakesFailsAndLeavesNothing) {
    // T.COPY has no columns yet: no map finds its output column's namesake.
    const auto before = counts();
    const ZQRC rc = copyMaps(*old, *fresh, true);
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlNoData);
    EXPECT_EQ(counts(), before);
}

TEST_F(StepBulkCopy, CopyMapsOfAStepWithoutMapsIsTheNoDataFailure) {
    auto bare = step("BARE");
    // Taken after the bare step is made, so that the step's own rows do not count as a change.
    const auto before = counts();
    const ZQRC rc = copyMaps(*bare, *fresh, false);
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlNoData);
    EXPECT_EQ(counts(), before);
}

TEST_F(StepBulkCopy, CopyMapsTakesAStepNameWithAQuote) {
    auto quoted = step("O'BRIEN'S LOAD");
    DIRId f = old->getDIRId(), t = quoted->getDIRId();
    ASSERT_EQ(old->CopyMaps("O'BRIEN'S LOAD", "LOAD", "WH", "T.COPY", f, t, false), 0);
    EXPECT_EQ(mapsOf(*quoted).size(), 3u);
    // Inside an SQL literal a quote is written twice, so this matches the stored name with its
    // single quotes.
    EXPECT_EQ(count("map", "WHERE bvname = 'O''BRIEN''S LOAD'"), 3);
}

}  // namespace
