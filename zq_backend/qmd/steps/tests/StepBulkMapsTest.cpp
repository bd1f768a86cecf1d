// New maps of a step written in bulk (as the target-column and literal
// maps write them): each row with its expression, step link and column
// links, the input columns paired with the column-to-column maps in order,
// and nothing of a call that is refused or fails.
#include "DIRString.h"
#include "bulktesting.h"

using namespace steptest;

namespace {

class StepBulkMaps : public BulkDatabase {
protected:
    void SetUp() override {
        BulkDatabase::SetUp();
        ir = warehouse("WH", "SALES", "h1");
        src = table(*ir, "S.SRC");
        tgt = table(*ir, "T.TGT");
        columns(*src, {{"A"}, {"B"}});
        bv = step("FILL");
        target(*bv, *tgt);
    }
    // A new column of the table and a map of the kind for it.
    Map& add(const std::string& name, Map::MAPTYPEN kind, const std::string& expression = "") {
        auto column = std::make_unique<Attribute>();
        EXPECT_EQ(column->setName(name), 0);
        EXPECT_EQ(column->setNativeDataType("INTEGER"), 0);
        EXPECT_EQ(column->setSeqNo(static_cast<int>(ownedColumns.size()) + 1), 0);
        auto map = std::make_unique<Map>();
        EXPECT_EQ(map->setName("m_" + name), 0);
        EXPECT_EQ(map->setTypeOfMap(kind), 0);
        EXPECT_EQ(map->setSeqNo(static_cast<int>(ownedMaps.size()) + 1), 0);
        EXPECT_EQ(map->setExpression(expression), 0);
        newColumns.append(column.get());
        newMaps.append(map.get());
        ownedColumns.push_back(std::move(column));
        ownedMaps.push_back(std::move(map));
        return *ownedMaps.back();
    }
    ZQRC run() { return bv->createTargetAttrsMaps(tgt.get(), &newColumns, &newMaps, &sources); }
    std::vector<long long> counts() {
        return {count("attribute"), count("map"), count("relationship"), count("RZTSTRINGS")};
    }

    std::unique_ptr<InformationResource> ir;
    std::unique_ptr<DataResource> src, tgt;
    std::unique_ptr<BusinessView> bv;
    ZQLIST<Attribute*> newColumns;
    ZQLIST<Map*> newMaps;
    ZQLIST<DIRId> sources;
    std::vector<std::unique_ptr<Attribute>> ownedColumns;
    std::vector<std::unique_ptr<Map>> ownedMaps;
};

TEST_F(StepBulkMaps, NineMapsAreStoredWithTheirRowsLinksAndExpressions) {
    // Nine rows pass two statements of four and one of one.
    for (int i = 1; i <= 9; ++i) add("C" + std::to_string(i), Map::Literal, std::to_string(i * 10));
    ASSERT_EQ(run(), 0);
    const auto maps = mapsOf(*bv);
    ASSERT_EQ(maps.size(), 9u);
    std::set<std::string> distinct;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        EXPECT_EQ(maps[i].name, "m_C" + std::to_string(i + 1));
        EXPECT_EQ(maps[i].expression, std::to_string((i + 1) * 10));
        EXPECT_EQ(maps[i].output, idOf(*newColumns[i]));
        EXPECT_EQ(maps[i].id, idOf(*newMaps[i]));
        EXPECT_TRUE(newMaps[i]->isStored());
        distinct.insert(maps[i].id);
    }
    EXPECT_EQ(distinct.size(), 9u);
    // The texts a map leaves empty are written empty.
    EXPECT_EQ(count("map", "WHERE bvname = 'FILL' AND short_description = '' AND transname = ''"), 9);
}

TEST_F(StepBulkMaps, SourceColumnsPairWithTheColumnToColumnMapsInOrder) {
    add("L", Map::Literal, "1");
    add("X", Map::AttributeMap);
    add("T", Map::Token, "&cur_edtn");
    add("Y", Map::AttributeMap);
    sources.append(idFrom(ids.at("S.SRC.B")));
    sources.append(idFrom(ids.at("S.SRC.A")));
    ASSERT_EQ(run(), 0);
    const auto maps = mapsOf(*bv);
    ASSERT_EQ(maps.size(), 4u);
    EXPECT_EQ(maps[0].input, "");
    EXPECT_EQ(maps[1].input, ids.at("S.SRC.B"));
    EXPECT_EQ(maps[2].input, "");
    EXPECT_EQ(maps[3].input, ids.at("S.SRC.A"));
    EXPECT_EQ(maps[2].type, "Token");
}

TEST_F(StepBulkMaps, TheRowsAreNamedForTheStepThatWritesThem) {
    ASSERT_EQ(add("C", Map::Literal, "1").setBVName("SOMEONE ELSE"), 0);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(count("map", "WHERE bvname = 'FILL'"), 1);
    EXPECT_EQ(text(newMaps[0]->getBVName()), "FILL");
}

TEST_F(StepBulkMaps, TheStepIsLinkedToEachOfItsMapsOnce) {
    // One map already linked, one stored for the step but never linked.
    const std::string linked = map(*bv, Map::Literal, 20, "'a'", "", "");
    Map loose;
    ASSERT_EQ(loose.setName("loose"), 0);
    ASSERT_EQ(loose.setTypeOfMap(Map::Literal), 0);
    ASSERT_EQ(loose.setSeqNo(21), 0);
    ASSERT_EQ(loose.create("FILL", 1), 0);
    add("C", Map::Literal, "1");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(rows("BV_TO_Map", linked, idOf(*bv)), 1);
    EXPECT_EQ(rows("BV_TO_Map", idOf(loose), idOf(*bv)), 1);
    EXPECT_EQ(rows("BV_TO_Map", "", idOf(*bv)), 3);
}

TEST_F(StepBulkMaps, RefusedListsAndTextsLeaveNothing) {
    struct Case {
        const char* label;
        int maps;        // maps for three new columns
        bool longText;   // the first map's expression longer than a text may be
        int code;
    };
    const Case cases[] = {
        {.label = "fewer maps than columns", .maps = 2, .longText = false, .code = qmd::kNullObject},
        {.label = "an expression too long", .maps = 3, .longText = true, .code = qmd::kTooLong},
    };
    for (const Case& c : cases) {
        newColumns.clear();
        newMaps.clear();
        for (int i = 0; i < 3; ++i) add(std::string(c.label).substr(0, 3) + std::to_string(i), Map::Literal, "1");
        for (int i = c.maps; i < 3; ++i) (void)newMaps.removeLast();
        if (c.longText) {
            ASSERT_EQ(newMaps[0]->setExpression(std::string(DIRString::kMaxBytes + 1, 'x')), 0);
        }
        const auto before = counts();
        const ZQRC rc = run();
        EXPECT_EQ(rc, c.code) << c.label;
        EXPECT_EQ(counts(), before) << c.label;
        EXPECT_FALSE(newMaps[0]->isStored()) << c.label;
    }
}

TEST_F(StepBulkMaps, AnUnstoredStepIsRefused) {
    BusinessView unstored;
    add("C", Map::Literal, "1");
    const ZQRC rc = unstored.createTargetAttrsMaps(tgt.get(), &newColumns, &newMaps, &sources);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(count("map"), 0);
}

}  // namespace
