// Every sub-kind of a source or target reads back as stored, also those
// whose text an earlier sub-kind shares (2 "KVT/2" after 1): they are stored
// under the text of the older release that names them alone, which the
// searches by sub-kind use too.
#include "irtesting.h"

namespace irtest {
namespace {

class MetadataMendsSubKind : public IRDatabase {};

TEST_F(MetadataMendsSubKind, ASubKindThatSharesItsTextReadsBackAsStored) {
    const struct {
        dbaseType kind;
        sdbType subKind;
        const char* stored;
    } cases[] = {
        {IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_NQWV1, "KVT/2 Version 1"},
        {IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_UXJV1, "KVT/TRUX Version 1"},
        {IR_DBTYPE_SYBASE, IR_SDBTYPE_SYBASE10, "Sybase Version 10"},
        {IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_NQW, "KVT/2"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "wh" + std::to_string(++n);
        InformationResource ir;
        ASSERT_EQ(ir.setName(name), 0);
        ASSERT_EQ(ir.setDbType(c.kind), 0);
        ASSERT_EQ(ir.setSubdbType(c.subKind), 0);
        ASSERT_EQ(ir.setRealDBType(c.subKind), 0);
        ASSERT_EQ(ir.setDbName("DB"), 0);
        ASSERT_EQ(ir.setHostName("host" + std::to_string(n)), 0);
        ASSERT_EQ(ir.create(1), 0) << c.stored;
        EXPECT_EQ(storedText("subdbType", name), c.stored);

        InformationResource read;
        ASSERT_EQ(read.retrieve(name), 0);
        EXPECT_EQ(read.getSubdbType(), c.subKind) << c.stored;
        EXPECT_EQ(read.getRealDBType(), c.subKind) << c.stored;
        EXPECT_EQ(InformationResource::sdbTypeToStringNONNLV(c.subKind).toAscii(),
                  InformationResource::sdbTypeToStringNONNLV(read.getSubdbType()).toAscii())
            << "the sub-kind's own text is unchanged";
    }
}

TEST_F(MetadataMendsSubKind, ASearchBySubKindFindsTheDefinitionsOfThatSubKind) {
    for (const sdbType subKind : {IR_SDBTYPE_NQW, IR_SDBTYPE_NQWV1}) {
        InformationResource ir;
        ASSERT_EQ(ir.setName(subKind == IR_SDBTYPE_NQW ? "one" : "two"), 0);
        ASSERT_EQ(ir.setDbType(IR_DBTYPE_KVT_FAMILY), 0);
        ASSERT_EQ(ir.setSubdbType(subKind), 0);
        ASSERT_EQ(ir.setDbName("DB"), 0);
        ASSERT_EQ(ir.setHostName("host"), 0);
        ASSERT_EQ(ir.setisWarehouse(1), 0);
        ASSERT_EQ(ir.create(1), 0);
    }
    InformationResource list;
    ZQSTRING system = "host.DB";
    EXPECT_EQ(walk(list, list.listFirstBySystemDB(system, IR_SDBTYPE_NQWV1), &InformationResource::listNext),
              std::vector<std::string>{"two"});
    EXPECT_EQ(walk(list, list.listFirstBySystemDB(system, IR_SDBTYPE_NQW), &InformationResource::listNext),
              std::vector<std::string>{"one"});
}

}  // namespace
}  // namespace irtest
