/*
 * Builds the rows that column, key and link tests stand on, partly through the library's classes
 * and partly by plain INSERT statements. An owner comes first, then a table made under it, then
 * columns that copy their owner and table names from that table. Steps and maps are written
 * straight into their tables and tied together by rows of the relationship table. Helpers that
 * return a value report failures with EXPECT and go on, so a broken setup shows up as several
 * failures in one test.
 */
#include "attrtesting.h"

#include "BusinessView.h"

namespace attrtest {

std::string text(const ZQSTRING& s) { return s.toAscii(); }

// Derived fixtures call this before they create anything of their own.
void AttrDatabase::SetUp() {
    // The test classes of the persistence base claim kind 1 for themselves;
    // here a step is the library's BusinessView.
    ASSERT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType));
}

std::unique_ptr<InformationResource> AttrDatabase::owner(const char* name, dbaseType kind,
                                                         sdbType subKind, int isWarehouse) {
    auto ir = std::make_unique<InformationResource>();
    EXPECT_EQ(ir->setName(name), 0);
    EXPECT_EQ(ir->setDbType(kind), 0);
    EXPECT_EQ(ir->setSubdbType(subKind), 0);
    EXPECT_EQ(ir->setisWarehouse(isWarehouse), 0);
    EXPECT_EQ(ir->create(1), 0) << name;
    return ir;
}

// Fills the caller's object, which then serves as the handle for addColumn. A failed ASSERT leaves
// this helper only; the calling test goes on.
void AttrDatabase::makeTable(InformationResource& ir, DataResource& dr, const char* qualified) {
    ASSERT_EQ(dr.setName(qualified), 0);
    ASSERT_EQ(ir.createDataResource(&dr), 0) << qualified;
}

std::string AttrDatabase::addColumn(DataResource& dr, dbaseType kind, const ColumnDef& def) {
    Attribute a;
    EXPECT_EQ(a.setName(def.name), 0);
    EXPECT_EQ(a.setBusinessName(std::string("column ") + def.name), 0);
    // The three names come from the table object, so makeTable must have filled it before.
    EXPECT_EQ(a.setIRName(dr.getIRName()), 0);
    EXPECT_EQ(a.setLargeDRSchemaName(dr.getSchemaName()), 0);
    EXPECT_EQ(a.setLargeDRTableName(dr.getTableName()), 0);
    EXPECT_EQ(a.setNativeDataType(def.nativeType), 0);
    EXPECT_EQ(a.setODBCDataType(def.odbcType), 0);
    EXPECT_EQ(a.setPrecDigits(def.precision), 0);
    EXPECT_EQ(a.setScale(def.scale), 0);
    EXPECT_EQ(a.setIsText(def.isText), 0);
    EXPECT_EQ(a.setIsNull(def.isNull), 0);
    EXPECT_EQ(a.setSeqNo(def.seqNo), 0);
    // One of the two type names is normally empty here, and create derives it by the conversion
    // rows of def.conversion.
    const ZQRC rc = a.create(kind, def.conversion, 0, 1, def.byPassODBC);
    EXPECT_EQ(rc, 0) << def.name << " " << text(rc.GetMethodName());
    ZQRC linked;
    // Creating the column does not tie it to the table; this second step does, and it needs the id
    // that create assigned.
    EXPECT_EQ(dr.getAttributeList(linked)->addDB(&a, 0), 0) << def.name;
    return text(a.getDIRId().toString());
}

// The name 'step <id>' is the text that writeMap stores as BVName, so the two must be changed
// together.
void AttrDatabase::writeStep(const char* id) {
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("businessview") +
                      " (rztid, updated_by, update_ts, name, status, max_editions, bvType, sqlwarning,"
                      " populationType) VALUES ('" + id + "', 'test', CURRENT_TIMESTAMP, 'step " + id +
                      "', 'Development', 0, 0, 0, 0)"),
              0);
}

void AttrDatabase::writeMap(const char* id, const char* step, int seqNo, const char* type,
                            const char* crel) {
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("map") +
                      " (rztid, updated_by, update_ts, name, typeOfMap, seqNo, BVName, iAttrCRELName)"
                      " VALUES ('" + id + "', 'test', CURRENT_TIMESTAMP, 'map " + id + "', '" + type +
                      "', " + ZQSTRING::number(seqNo) + ", 'step " + step + "', '" + crel + "')"),
              0);
    // The map is the source and the step the target, the reverse of how the relation name reads.
    relate("BV_TO_Map", id, step);
}

void AttrDatabase::relate(const char* relation, const std::string& source, const std::string& target) {
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("relationship") +
                      " (relation_name, source_rztid, target_rztid) VALUES ('" + relation + "', '" +
                      ZQSTRING(source) + "', '" + ZQSTRING(target) + "')"),
              0);
}

// Loads a step written by writeStep. If that fails, the test is marked failed but the object is
// returned all the same, never null.
std::unique_ptr<BusinessView> AttrDatabase::step(const char* id) {
    auto bv = std::make_unique<BusinessView>();
    DIRId wanted;
    wanted.setValue(id);
    EXPECT_EQ(bv->retrieveId(wanted), 0) << id;
    return bv;
}

Walk walk(Attribute& a, ZQRC first, ZQRC (Attribute::*next)()) {
    Walk w;
    ZQRC rc = first;
    // The guard ends a listing that never stops. In that case 100 names are returned and end stays
    // 0, which no finished listing leaves.
    for (int guard = 0; rc == 0 && guard < 100; ++guard, rc = (a.*next)())
        w.names.push_back(text(a.getName()));
    // The closing code is kept for the test to judge, so a listing that broke off can be told from
    // one that ran out.
    w.end = rc.GetCode();
    return w;
}

}  // namespace attrtest
