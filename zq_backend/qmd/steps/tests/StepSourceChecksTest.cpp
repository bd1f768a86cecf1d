// What depends on a step's source table: its where conditions and maps on
// the table (copies kept by the step), and the target's keys those maps fill.
#include <algorithm>

#include "ForeignKey.h"
#include "KeyMap.h"
#include "PrimaryKey.h"
#include "sqltesting.h"

using namespace steptest;

namespace {

class StepSourceChecks : public StepSqlDatabase {
protected:
    void SetUp() override {
        StepSqlDatabase::SetUp();
        ir = warehouse("WH", "SALES", "h1");
        src = table(*ir, "S.SRC");
        other = table(*ir, "S.OTHER");
        tgt = table(*ir, "T.TGT");
        parent = table(*ir, "T.PARENT");
        columns(*src, {{"A"}, {"B"}});
        columns(*other, {{"X"}});
        columns(*tgt, {{"K1"}, {"K2"}, {"V"}, {"F1"}});
        columns(*parent, {{"P1"}, {"P2"}});
        bv = step("LOAD");
        source(*bv, *src);
        source(*bv, *other);
        target(*bv, *tgt);
    }

    std::string col(const char* qualified) { return ids.at(qualified); }

    // A primary key of the table on the columns, with its pairs.
    std::unique_ptr<PrimaryKey> primaryKey(DataResource& dr, const char* name, std::vector<std::string> cols) {
        auto key = std::make_unique<PrimaryKey>();
        EXPECT_EQ(key->setName(name), 0);
        EXPECT_EQ(dr.createPrimaryKey(key.get()), 0);
        Pairs p = pairs(name, cols);
        EXPECT_EQ(key->createKeyMaps(&p.list, &p.columns), 0);
        return key;
    }
    // A foreign key of the table referring to the parent's key: the table's
    // column cols[i] refers to the key's column refs[i].
    std::unique_ptr<ForeignKey> foreignKey(DataResource& dr, PrimaryKey& refers, const char* name,
                                           std::vector<std::string> cols, std::vector<std::string> refs) {
        auto key = std::make_unique<ForeignKey>();
        EXPECT_EQ(key->setName(name), 0);
        EXPECT_EQ(dr.createForeignKey(key.get(), &refers), 0);
        Pairs p = pairs(name, cols);
        Pairs r = pairs(name, refs);
        EXPECT_EQ(key->createKeyMaps(&p.list, &r.columns, &p.columns), 0);
        return key;
    }

    std::unique_ptr<InformationResource> ir;
    std::unique_ptr<DataResource> src, other, tgt, parent;
    std::unique_ptr<BusinessView> bv;

private:
    struct Pairs {
        std::vector<std::unique_ptr<KeyMap>> owned;
        ZQLIST<KeyMap*> list;
        ZQLIST<DIRId> columns;
    };
    static Pairs pairs(const char* name, const std::vector<std::string>& cols) {
        Pairs p;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            auto pair = std::make_unique<KeyMap>();
            EXPECT_EQ(pair->setName(std::string(name) + "." + std::to_string(i + 1)), 0);
            EXPECT_EQ(pair->setOrderNo(static_cast<std::int32_t>(i + 1)), 0);
            p.list.append(pair.get());
            p.columns.append(idFrom(cols[i]));
            p.owned.push_back(std::move(pair));
        }
        return p;
    }
};

template <class T>
std::vector<std::string> idsIn(const ZQLIST<T*>& list) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.entries(); ++i) out.push_back(idOf(*list.at(i)));
    return out;
}

TEST_F(StepSourceChecks, AStepWithoutConditionsPasses) {
    EXPECT_EQ(bv->checkWhereStmt(src.get()), 0);
    EXPECT_EQ(bv->getFoundConditions().entries(), 0u);
    // Not even a table is needed to find that there is nothing.
    EXPECT_EQ(bv->checkWhereStmt(nullptr), 0);
}

TEST_F(StepSourceChecks, WhereConditionsOnTheTableAreFoundAndCopied) {
    // One condition on a column of SRC, one naming OTHER in its row expression.
    const std::string onSrc = condition(*bv, {.kind = EXPRESSION, .column1 = col("S.SRC.A"), .literal2 = "5"});
    const std::string onOther =
        condition(*bv, {.kind = FREE_EXPRESSION, .orderNo = 1, .rowExpression = "S.OTHER.X > 3"});
    auto third = table(*ir, "S.THIRD");
    source(*bv, *third);
    struct Case {
        DataResource* table;
        int code;
        std::vector<std::string> found;
    };
    for (const Case& c : {Case{src.get(), 3770, {onSrc}}, Case{other.get(), 3770, {onOther}},
                          Case{third.get(), 0, {}}}) {
        const ZQRC rc = bv->checkWhereStmt(c.table);
        EXPECT_EQ(rc, c.code) << text(c.table->getName());
        EXPECT_EQ(idsIn(bv->getFoundConditions()), c.found) << text(c.table->getName());
        if (c.code != 0) {
            EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
            EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::checkWhereStmt");
        }
    }
    // The copies are the step's own objects, not the collection's.
    ASSERT_EQ(bv->checkWhereStmt(src.get()), 3770);
    AttributeLink* copy = bv->getFoundConditions().at(0);
    ZQRC rc;
    for (AttributeLink* l = bv->getAttributeLinkList()->getFirst(rc); l; l = bv->getAttributeLinkList()->getNext(rc))
        EXPECT_NE(l, copy);
}

TEST_F(StepSourceChecks, MapsReadingTheTableAreFoundAndCopied) {
    EXPECT_EQ(bv->checkTargetCols(src.get()), 0) << "no map at all";
    const std::string fromA = map(*bv, Map::AttributeMap, 1, "", col("S.SRC.A"), col("T.TGT.V"));
    const std::string literal = map(*bv, Map::Literal, 2, "S.SRC.B + 1", "", col("T.TGT.K1"));
    map(*bv, Map::Token, 3, "&cur_edtn", "", col("T.TGT.K2"));
    map(*bv, Map::AttributeMap, 4, "", col("S.OTHER.X"), col("T.TGT.F1"));

    const ZQRC rc = bv->checkTargetCols(src.get());
    EXPECT_EQ(rc, 3769);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::checkTargetCols");
    EXPECT_EQ(idsIn(bv->getFoundMaps()), (std::vector<std::string>{fromA, literal})) << "by sequence number";

    auto unused = table(*ir, "S.UNUSED");
    EXPECT_EQ(bv->checkTargetCols(unused.get()), 0);
    EXPECT_EQ(bv->getFoundMaps().entries(), 0u) << "each run replaces the list";
}

TEST_F(StepSourceChecks, APrimaryKeyColumnFilledByAFoundMap) {
    auto key = primaryKey(*tgt, "PK", {col("T.TGT.K1"), col("T.TGT.K2")});
    map(*bv, Map::AttributeMap, 1, "", col("S.SRC.A"), col("T.TGT.K2"));
    map(*bv, Map::AttributeMap, 2, "", col("S.OTHER.X"), col("T.TGT.V"));
    EXPECT_EQ(bv->checkPrimaryKey(), 0) << "nothing found yet to compare";

    ASSERT_EQ(bv->checkTargetCols(other.get()), 3769);
    EXPECT_EQ(bv->checkPrimaryKey(), 0) << "the map on OTHER fills no key column";

    ASSERT_EQ(bv->checkTargetCols(src.get()), 3769);
    const ZQRC rc = bv->checkPrimaryKey();
    EXPECT_EQ(rc, 3789) << "the map fills the key's second column";
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::checkPrimaryKey");
}

TEST_F(StepSourceChecks, ForeignKeysFilledByFoundMapsAreCopiedOnceEach) {
    auto parentKey = primaryKey(*parent, "PPK", {col("T.PARENT.P1"), col("T.PARENT.P2")});
    EXPECT_EQ(bv->checkForeignKeys(), 0) << "the target has no foreign key";
    auto one = foreignKey(*tgt, *parentKey, "FK1", {col("T.TGT.F1")}, {col("T.PARENT.P1")});
    auto two = foreignKey(*tgt, *parentKey, "FK2", {col("T.TGT.F1"), col("T.TGT.V")},
                          {col("T.PARENT.P1"), col("T.PARENT.P2")});
    auto unfilled = foreignKey(*tgt, *parentKey, "FK3", {col("T.TGT.K1")}, {col("T.PARENT.P1")});
    map(*bv, Map::AttributeMap, 1, "", col("S.SRC.A"), col("T.TGT.F1"));
    map(*bv, Map::AttributeMap, 2, "", col("S.SRC.B"), col("T.TGT.V"));
    EXPECT_EQ(bv->checkForeignKeys(), 0) << "nothing found yet to compare";

    ASSERT_EQ(bv->checkTargetCols(src.get()), 3769);
    const ZQRC rc = bv->checkForeignKeys();
    EXPECT_EQ(rc, 3790);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::checkForeignKeys");
    std::vector<std::string> found = idsIn(bv->getFoundForeignKeys());
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected{idOf(*one), idOf(*two)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << "FK2 has two filled columns and is there once";

    ASSERT_EQ(bv->checkTargetCols(other.get()), 0);
    EXPECT_EQ(bv->checkForeignKeys(), 0);
    EXPECT_EQ(bv->getFoundForeignKeys().entries(), 0u);
}

TEST_F(StepSourceChecks, AKeyWhosePairsCannotBeReadDoesNotPass) {
    auto parentKey = primaryKey(*parent, "PPK", {col("T.PARENT.P1")});
    auto key = primaryKey(*tgt, "PK", {col("T.TGT.K1")});
    auto foreign = foreignKey(*tgt, *parentKey, "FK", {col("T.TGT.F1")}, {col("T.PARENT.P1")});
    map(*bv, Map::AttributeMap, 1, "", col("S.SRC.A"), col("T.TGT.V"));
    ASSERT_EQ(bv->checkTargetCols(src.get()), 3769);
    ASSERT_EQ(bv->checkPrimaryKey(), 0);
    ASSERT_EQ(bv->checkForeignKeys(), 0);
    // Gone for this unit of work only.
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("keymap")), 0);
    for (const ZQRC& rc : {bv->checkPrimaryKey(), bv->checkForeignKeys()}) {
        EXPECT_NE(rc, 0);
        EXPECT_NE(rc, 3789);
        EXPECT_NE(rc, 3790);
    }
    EXPECT_EQ(db.connection().rollback(), 0);
}

TEST_F(StepSourceChecks, KeyChecksOfAStepWithoutTargetPass) {
    auto alone = step("ALONE");
    source(*alone, *src);
    map(*alone, Map::AttributeMap, 1, "", col("S.SRC.A"), col("T.TGT.K1"));
    ASSERT_EQ(alone->checkTargetCols(src.get()), 3769);
    EXPECT_EQ(alone->checkPrimaryKey(), 0);
    EXPECT_EQ(alone->checkForeignKeys(), 0);
    BusinessView unstored;
    EXPECT_EQ(unstored.checkPrimaryKey(), 3104);
}

TEST_F(StepSourceChecks, TheLoggedOnStepListIsEmptyAndLeavesRcAlone) {
    ZQRC rc = qmd::failure(qmd::kNotFound, "TEST");
    ZQLIST<BusinessView*>* list = bv->getBVLoggedOnUserList(rc);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->entries(), 0u);
    EXPECT_EQ(rc, 3142);
    EXPECT_EQ(bv->getBVLoggedOnUserList(rc), list) << "the step's one list";
}

}  // namespace
