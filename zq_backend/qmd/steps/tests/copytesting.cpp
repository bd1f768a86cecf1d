/*
 * Builds tables, keys and correlations through their classes and reads them back as plain values
 * that a test can compare. Columns come first: a key's pairs are tied to columns by id, which
 * columnId looks up by source, table and column name. A key is stored before its pairs. The
 * fixture keeps none of these objects; the ones returned belong to the caller.
 */
#include "copytesting.h"

#include "KeyMap.h"

namespace steptest {

std::unique_ptr<DataResource> StepCopyDatabase::tableWith(InformationResource& ir, const char* qualified,
                                                          std::initializer_list<const char*> columns) {
    auto dr = table(ir, qualified);
    // ZQLIST holds plain pointers here, so this vector owns the columns until createAttributes has
    // run.
    std::vector<std::unique_ptr<Attribute>> made;
    ZQLIST<Attribute*> list;
    int seqNo = 0;
    for (const char* name : columns) {
        made.push_back(std::make_unique<Attribute>());
        Attribute& c = *made.back();
        EXPECT_EQ(c.setName(name), 0);
        EXPECT_EQ(c.setNativeDataType("CHAR"), 0);
        EXPECT_EQ(c.setPrecDigits(10), 0);
        EXPECT_EQ(c.setColLength(10), 0);
        EXPECT_EQ(c.setIsText(1), 0);
        // The increment comes first, so the columns "A", "B" get 1 and 2 in the order given.
        EXPECT_EQ(c.setSeqNo(++seqNo), 0);
        list.append(&c);
    }
    if (!made.empty()) {
        EXPECT_EQ(dr->createAttributes(&list), 0) << qualified;
    }
    return dr;
}

DIRId StepCopyDatabase::columnId(const InformationResource& ir, const DataResource& dr, const char* name) {
    Attribute c;
    EXPECT_EQ(c.retrieve(ir.getName(), dr.getName(), name), 0) << name;
    return c.getDIRId();
}

std::unique_ptr<PrimaryKey> StepCopyDatabase::primaryKey(const InformationResource& ir, DataResource& dr,
                                                         const char* name,
                                                         std::initializer_list<const char*> columns) {
    auto key = std::make_unique<PrimaryKey>();
    EXPECT_EQ(key->setName(name), 0);
    EXPECT_EQ(dr.createPrimaryKey(key.get()), 0) << name;
    std::vector<std::unique_ptr<KeyMap>> made;
    ZQLIST<KeyMap*> maps;
    // Filled in step with maps: entry n is the column for entry n of maps, so both are appended in
    // the same pass.
    ZQLIST<DIRId> ids;
    int orderNo = 0;
    for (const char* column : columns) {
        made.push_back(std::make_unique<KeyMap>());
        EXPECT_EQ(made.back()->setOrderNo(++orderNo), 0);
        maps.append(made.back().get());
        ids.append(columnId(ir, dr, column));
    }
    EXPECT_EQ(key->createKeyMaps(&maps, &ids), 0) << name;
    return key;
}

std::unique_ptr<ForeignKey> StepCopyDatabase::foreignKey(const InformationResource& ir, DataResource& dr,
                                                         const char* name, const InformationResource& parentIr,
                                                         DataResource& parentTable, PrimaryKey& parent,
                                                         std::initializer_list<Pair> pairs) {
    auto key = std::make_unique<ForeignKey>();
    EXPECT_EQ(key->setName(name), 0);
    EXPECT_EQ(dr.createForeignKey(key.get(), &parent), 0) << name;
    // Without pairs the key is still stored and tied to its parent, which gives a test a foreign
    // key with no column pairs.
    if (pairs.size() == 0) return key;
    std::vector<std::unique_ptr<KeyMap>> made;
    ZQLIST<KeyMap*> maps;
    // Two id lists run parallel to maps: a pair {1, "ID", "PID"} puts the id of ID, looked up in
    // parentTable, in parentIds and that of PID, looked up in dr, in ids.
    ZQLIST<DIRId> parentIds, ids;
    for (const Pair& p : pairs) {
        made.push_back(std::make_unique<KeyMap>());
        EXPECT_EQ(made.back()->setOrderNo(p.orderNo), 0);
        maps.append(made.back().get());
        parentIds.append(columnId(parentIr, parentTable, p.parentColumn));
        ids.append(columnId(ir, dr, p.column));
    }
    EXPECT_EQ(key->createKeyMaps(&maps, &parentIds, &ids), 0) << name;
    return key;
}

std::vector<std::string> StepCopyDatabase::pairsOf(DIRBase& key) {
    std::vector<std::string> found;
    KeyMap pair;
    ZQRC rc;
    for (rc = pair.listFirstByRef(&key); rc == 0; rc = pair.listNext()) {
        ZQRC read;
        Attribute* p = pair.getPrimaryKeyAttribute(read);
        Attribute* f = pair.getForeignKeyAttribute(read);
        EXPECT_EQ(read, 0);
        auto named = [](Attribute* c) { return c ? text(c->getDRTableName() + "." + c->getName()) : "-"; };
        found.push_back(std::to_string(pair.getOrderNo()) + " " + named(p) + " " + named(f));
    }
    // The loop stops at any nonzero code, so this check tells the end of the list from a failed
    // read, which would otherwise pass for a shorter list.
    EXPECT_EQ(rc, qmd::kNotFound);
    return found;
}

std::string StepCopyDatabase::correlate(BusinessView& bv, DataResource& dr, const char* name) {
    DRCorrelation c;
    EXPECT_EQ(c.setCorrelationName(name), 0);
    EXPECT_EQ(c.create(1), 0);
    EXPECT_EQ(c.setDataResourceRel(&dr), 0);
    EXPECT_EQ(c.setBusinessViewRel(&bv), 0);
    return idOf(c);
}

std::map<std::string, long long> StepCopyDatabase::everyTableCount() {
    static const char* const kTables[] = {
        "rztstrings", "relationship", "businessview", "bvalias", "bvschedule", "inforesource",
        "DataResource", "Attribute", "ConversionAttr", "Map", "AgentSite", "AttributeLink",
        "ProgFunc2", "BVSecurity", "SecurityGroup", "ZQUser", "UserFunction", "ProgParm",
        "UDPGroup", "progType", "key", "keymap", "caldate", "custcal", "Subject",
        "FindAttrKVT", "Process", "BinaryData", "starschema", "olapcube", "correlation",
    };
    std::map<std::string, long long> counts;
    for (const char* table : kTables) {
        ZQSTRING checked;
        // The dialect gives the form of the name used in the query, which matters for a name like
        // key that some SQL dialects reserve; the result is filed under the plain name.
        EXPECT_EQ(db.connection().dialect().identifier(table, checked), 0) << table;
        counts[table] = db.number("SELECT count(*) FROM " + db.prefix() + "." + checked);
        // A count is not negative, so a value below zero means that it was not read.
        EXPECT_GE(counts[table], 0) << table;
    }
    return counts;
}

}  // namespace steptest
