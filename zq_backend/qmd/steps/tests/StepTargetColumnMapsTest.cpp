// New target columns from a step's sources: the columns, the step's maps,
// a literal map per new column for every other step that writes the table,
// and the table's CREATE and ALTER numbers while a writer is in Test; all
// of it, or nothing when the call fails part-way.
#include "bulktesting.h"

using namespace steptest;

namespace {

struct NewColumn {
    const char* name;
    const char* type;
    int seqNo;
    int precision = 0;
    int scale = 0;
};

class StepTargetColumnMaps : public BulkDatabase {
protected:
    void SetUp() override {
        BulkDatabase::SetUp();
        ir = warehouse("WH", "SALES", "h1");
        src = table(*ir, "S.SRC");
        tgt = table(*ir, "T.TGT");
        columns(*src, {{"A"}, {"B", "VARCHAR", 1, 0, 20}});
        columns(*tgt, {{"C1"}, {"C2"}, {"C3"}, {"C4"}, {"C5"}, {"C6"}});
    }

    // Two new columns of the table and the step's maps for them: NOTE read
    // from S.SRC.B, AMOUNT a literal.
    void addNoteAndAmount() {
        add({"NOTE", "VARCHAR", 7, 10}, "note", Map::AttributeMap, "S.SRC.B");
        add({"AMOUNT", "DECIMAL", 8, 10, 2}, "amount", Map::Literal, "", "1");
    }
    // A new column with the map that fills it (reading source when given).
    void add(const NewColumn& c, const char* mapName, Map::MAPTYPEN kind, const char* source,
             const char* expression = "") {
        auto column = std::make_unique<Attribute>();
        EXPECT_EQ(column->setName(c.name), 0);
        EXPECT_EQ(column->setNativeDataType(c.type), 0);
        EXPECT_EQ(column->setSeqNo(c.seqNo), 0);
        EXPECT_EQ(column->setPrecDigits(c.precision), 0);
        EXPECT_EQ(column->setScale(c.scale), 0);
        EXPECT_EQ(column->setIsText(std::string(c.type) == "VARCHAR" ? 1 : 0), 0);
        EXPECT_EQ(column->setIsNull(1), 0);
        auto map = std::make_unique<Map>();
        EXPECT_EQ(map->setName(mapName), 0);
        EXPECT_EQ(map->setTypeOfMap(kind), 0);
        EXPECT_EQ(map->setSeqNo(c.seqNo), 0);
        EXPECT_EQ(map->setExpression(expression), 0);
        newColumns.append(column.get());
        newMaps.append(map.get());
        if (*source) sources.append(idFrom(ids.at(source)));
        ownedColumns.push_back(std::move(column));
        ownedMaps.push_back(std::move(map));
    }
    ZQRC run(BusinessView& bv) { return bv.createTargetAttrsMaps(tgt.get(), &newColumns, &newMaps, &sources); }

    // The table's CREATE and ALTER numbers as stored.
    std::pair<long, long> numbers() {
        DataResource read;
        DIRId id = tgt->getDIRId();
        EXPECT_EQ(read.retrieveId(id), 0);
        return {read.getLastColSeqNmCreate(), read.getLastColSeqNmAlter()};
    }
    void setNumbers(long create, long alter) {
        exec("UPDATE " + text(db.table("dataresource")) + " SET LastColSeqNmCreate = " + std::to_string(create) +
             ", LastColSeqNmAlter = " + std::to_string(alter) + " WHERE rztid = '" + idOf(*tgt) + "'");
        DIRId id = tgt->getDIRId();
        ASSERT_EQ(tgt->retrieveId(id), 0);
    }
    std::vector<long long> counts() {
        return {count("attribute"), count("map"), count("relationship"), count("RZTSTRINGS")};
    }

    std::unique_ptr<InformationResource> ir, owned;
    std::unique_ptr<DataResource> src, tgt;
    ZQLIST<Attribute*> newColumns;
    ZQLIST<Map*> newMaps;
    ZQLIST<DIRId> sources;
    std::vector<std::unique_ptr<Attribute>> ownedColumns;
    std::vector<std::unique_ptr<Map>> ownedMaps;
};

TEST_F(StepTargetColumnMaps, AStepInTestAddsTwoColumnsToATableASecondStepWrites) {
    auto fill = step("FILL", BusinessView::Test);
    auto other = step("OTHER");
    target(*fill, *tgt);
    target(*other, *tgt);
    setNumbers(0, 0);
    const std::set<std::string> before = storedIds();
    addNoteAndAmount();
    ASSERT_EQ(run(*fill), 0);

    // The columns, stored and tied to the table.
    const std::string note = idOf(*newColumns[0]), amount = idOf(*newColumns[1]);
    EXPECT_EQ(rows("DR_TO_Attr_Rel", idOf(*tgt), note), 1);
    EXPECT_EQ(rows("DR_TO_Attr_Rel", idOf(*tgt), amount), 1);
    // The step's own maps: stored, with their links and expressions.
    const auto own = mapsOf(*fill);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].name, "note");
    EXPECT_EQ(own[0].type, "Attribute");
    EXPECT_EQ(own[0].input, ids.at("S.SRC.B"));
    EXPECT_EQ(own[0].output, note);
    EXPECT_EQ(own[1].name, "amount");
    EXPECT_EQ(own[1].type, "Literal");
    EXPECT_EQ(own[1].input, "");
    EXPECT_EQ(own[1].output, amount);
    EXPECT_EQ(own[1].expression, "1");
    EXPECT_TRUE(newMaps[0]->isStored());
    EXPECT_EQ(idOf(*newMaps[0]), own[0].id);
    // The other step's literal maps fill the same columns.
    const auto literals = mapsOf(*other);
    ASSERT_EQ(literals.size(), 2u);
    EXPECT_EQ(literals[0].name, "note");
    EXPECT_EQ(literals[0].seqNo, "7");
    EXPECT_EQ(literals[0].type, "Literal");
    EXPECT_EQ(literals[0].expression, "'0'");
    EXPECT_EQ(literals[0].output, note);
    EXPECT_EQ(literals[1].expression, "0");
    EXPECT_EQ(literals[1].output, amount);
    EXPECT_EQ(count("map", "WHERE bvname = 'OTHER'"), 2);
    // Every id new and distinct.
    std::set<std::string> made = {note, amount};
    for (const auto& m : own) made.insert(m.id);
    for (const auto& m : literals) made.insert(m.id);
    EXPECT_EQ(made.size(), 6u);
    for (const std::string& id : made) EXPECT_EQ(before.count(id), 0u) << id;
    // CREATE covers the old columns, ALTER the new ones.
    EXPECT_EQ(numbers(), std::make_pair(6L, 8L));
}

TEST_F(StepTargetColumnMaps, TheTableNumbersFollowTheWritersInTest) {
    struct Case {
        const char* label;
        BusinessView::statusEnum own;
        BusinessView::statusEnum other;
        long create, alter;  // stored before
        std::pair<long, long> expected;
    };
    const Case cases[] = {
        // Nobody in Test: unchanged.
        {.label = "development", .own = BusinessView::Development, .other = BusinessView::Development,
         .create = 3, .alter = 4, .expected = {3, 4}},
        // Another writer in Test: ALTER as for a Test step, CREATE written back as it was.
        {.label = "other in test", .own = BusinessView::Development, .other = BusinessView::Test,
         .create = 0, .alter = 4, .expected = {0, 8}},
        // A step in Test keeps a CREATE number it has.
        {.label = "test", .own = BusinessView::Test, .other = BusinessView::Development,
         .create = 5, .alter = 6, .expected = {5, 8}},
    };
    int n = 0;
    for (const Case& c : cases) {
        auto own = step(("OWN" + std::to_string(++n)).c_str(), c.own);
        auto other = step(("OTHER" + std::to_string(n)).c_str(), c.other);
        auto t = table(*ir, ("T.CASE" + std::to_string(n)).c_str());
        tgt = std::move(t);
        columns(*tgt, {{"K"}});
        target(*own, *tgt);
        target(*other, *tgt);
        setNumbers(c.create, c.alter);
        newColumns.clear();
        newMaps.clear();
        sources.clear();
        addNoteAndAmount();
        ASSERT_EQ(run(*own), 0) << c.label;
        EXPECT_EQ(numbers(), c.expected) << c.label;
    }
}

TEST_F(StepTargetColumnMaps, LiteralsOfOtherStepsFollowTheColumnType) {
    auto own = step("OWN");
    auto other = step("OTHER");
    target(*own, *tgt);
    target(*other, *tgt);
    add({"V", "VARCHAR", 7, 10}, "v", Map::Literal, "", "'x'");
    add({"D", "DECIMAL", 8, 9, 2}, "d", Map::Literal, "", "1.5");
    add({"R", "REAL", 9}, "r", Map::Literal, "", "2");
    ASSERT_EQ(run(*own), 0);
    const auto literals = mapsOf(*other);
    ASSERT_EQ(literals.size(), 3u);
    EXPECT_EQ(literals[0].expression, "'0'");
    EXPECT_EQ(literals[1].expression, "0");
    EXPECT_EQ(literals[2].expression, "");
    EXPECT_EQ(text(newColumns[2]->getODBCDataType()), "REAL");
}

TEST_F(StepTargetColumnMaps, TheOnlyWriterWritesOnlyItsOwnMaps) {
    auto own = step("OWN");
    target(*own, *tgt);
    addNoteAndAmount();
    ASSERT_EQ(run(*own), 0);
    EXPECT_EQ(count("map"), 2);
    EXPECT_EQ(mapsOf(*own).size(), 2u);
}

TEST_F(StepTargetColumnMaps, AStepInTestOnATargetOfSubTypeFourIsRefusedBeforeAnyWrite) {
    // A database of that sub-type as the step's target (it cannot be a warehouse).
    InformationResource* cisc = new InformationResource;
    owned.reset(cisc);
    ASSERT_EQ(cisc->setName("CISC"), 0);
    ASSERT_EQ(cisc->setDbType(IR_DBTYPE_KVT_FAMILY), 0);
    ASSERT_EQ(cisc->setSubdbType(IR_SDBTYPE_HUVEKCISC), 0);
    ASSERT_EQ(cisc->setDbName("HOST"), 0);
    ASSERT_EQ(cisc->setHostName("h2"), 0);
    ASSERT_EQ(cisc->create(1), 0);
    tgt = table(*cisc, "T.HOSTED");
    auto fill = step("FILL", BusinessView::Test);
    target(*fill, *tgt);
    addNoteAndAmount();
    const auto before = counts();
    const ZQRC rc = run(*fill);
    EXPECT_EQ(rc, qmd::kNoAlterForSubtype);
    EXPECT_EQ(text(rc.token(0)), "FILL");
    EXPECT_EQ(counts(), before);
}

TEST_F(StepTargetColumnMaps, AFailurePartWayLeavesNothingOfTheCall) {
    auto fill = step("FILL", BusinessView::Test);
    auto other = step("OTHER");
    target(*fill, *tgt);
    target(*other, *tgt);
    setNumbers(0, 0);
    // The other step holds a map of the name and number that its literal
    // map for NOTE would take: its insert fails after everything else.
    map(*other, Map::Literal, 7, "'x'", "", "");
    exec("UPDATE " + text(db.table("map")) + " SET name = 'note' WHERE bvname = 'OTHER'");
    addNoteAndAmount();
    const auto before = counts();
    EXPECT_NE(run(*fill), 0);
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(numbers(), std::make_pair(0L, 0L));
    EXPECT_FALSE(newMaps[0]->isStored());
    // The table object still matches its row: it can be stored again.
    EXPECT_EQ(tgt->update(1), 0);
}

TEST_F(StepTargetColumnMaps, ArgumentsAreCheckedFirst) {
    BusinessView unstored;
    EXPECT_EQ(unstored.createTargetAttrsMaps(tgt.get(), &newColumns, &newMaps, &sources), qmd::kNotStored);
    auto own = step("OWN");
    const ZQRC rc = own->createTargetAttrsMaps(nullptr, &newColumns, &newMaps, &sources);
    EXPECT_EQ(rc, qmd::kNullObject);
    EXPECT_EQ(text(rc.token(1)), "createTargetAttrsMaps");
}

}  // namespace
