#include "maptesting.h"

namespace maptest {

using attrtest::text;

void MapDatabase::SetUp() {
    LinkDatabase::SetUp();
    writeStep(kOtherStep);
    inputTable(t1, "S.T_1");
    inputTable(tx1, "S.TX1");
    makeTable(*source, out, "T.OUT");
    o1 = addColumn(out, IR_DBTYPE_KVT_FAMILY, {.name = "O1", .nativeType = "INTEGER"});
    o2 = addColumn(out, IR_DBTYPE_KVT_FAMILY, {.name = "O2", .nativeType = "INTEGER"});
    o3 = addColumn(out, IR_DBTYPE_KVT_FAMILY, {.name = "O3", .nativeType = "INTEGER"});
    o4 = addColumn(out, IR_DBTYPE_KVT_FAMILY, {.name = "O4", .nativeType = "INTEGER"});
}

std::string MapDatabase::map(const MapDef& def) {
    Map m;
    Map::MAPTYPEN kind = def.kind;
    EXPECT_EQ(m.setName(def.name), 0);
    EXPECT_EQ(m.setTypeOfMap(kind), 0);
    EXPECT_EQ(m.setSeqNo(def.seqNo), 0);
    EXPECT_EQ(m.setExpression(def.expression), 0);
    EXPECT_EQ(m.create(ZQSTRING("step ") + def.step, 1), 0);
    const std::string id = text(m.getDIRId().toString());
    relate("BV_TO_Map", id, def.step);
    if (!def.input.empty()) relate("Attr_TO_MapIn_Rel", id, def.input);
    if (!def.output.empty()) relate("Attr_TO_MapOut_Rel", id, def.output);
    return id;
}

std::unique_ptr<Map> MapDatabase::load(const std::string& id) {
    auto m = std::make_unique<Map>();
    DIRId wanted = idOf(id);
    EXPECT_EQ(m->retrieveId(wanted), 0) << id;
    return m;
}

long long MapDatabase::relationRowsOf(const std::string& id) {
    return rowsWith("relationship", "source_rztid", id) + rowsWith("relationship", "target_rztid", id);
}

}  // namespace maptest
