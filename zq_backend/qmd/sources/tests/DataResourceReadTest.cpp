// Reading a table definition: by owner and qualified name under the owner's
// case and file rules, by id, every column back as written, and rows with
// NULLs or unknown texts.
#include <gtest/gtest.h>

#include "bvtypes.h"
#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

class DataResourceRead : public DRDatabase {};

TEST_F(DataResourceRead, TheOwnersRulesForTheName) {
    auto folding = owner("WH", IR_DBTYPE_ORACLE, 1, IR_SDBTYPE_ORACLE);
    auto keeping = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    auto files = owner("FILES", IR_DBTYPE_FLATFILE);
    DataResource upper, lower, dotted, file;
    makeTable(*folding, upper, "s.a.b");
    makeTable(*keeping, lower, "s.t");
    makeTable(*keeping, dotted, "x.y.z");
    makeTable(*files, file, "data.2024.csv");
    EXPECT_EQ(text(upper.getSchemaName()) + "|" + text(upper.getTableName()), "S|A.B");
    EXPECT_EQ(text(file.getSchemaName()) + "|" + text(file.getTableName()), "data|2024.csv")
        << "create splits at the first dot";

    struct Case {
        const char* owner;
        const char* name;
        const DataResource* expected;  // null: not found
    };
    DataResource wholeFile;
    ASSERT_EQ(wholeFile.setTableName("data.2024.csv"), 0);
    ASSERT_EQ(files->createDataResource(&wholeFile), 0);
    const Case cases[] = {
        {"WH", "s.a.b", &upper},   {"WH", "S.A.B", &upper},   {"SRC", "s.t", &lower},
        {"SRC", "S.T", nullptr},   {"SRC", "x.y.z", &dotted}, {"SRC", "x", nullptr},
        {"FILES", "data.2024.csv", &wholeFile},
    };
    for (const Case& c : cases) {
        DataResource found;
        const ZQRC rc = found.retrieve(c.owner, c.name);
        if (!c.expected) {
            EXPECT_EQ(rc, qmd::kNotFound) << c.name;
            EXPECT_EQ(found.isStored(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(rc, 0) << c.owner << " " << c.name;
        EXPECT_EQ(found.getDIRId(), c.expected->getDIRId()) << c.name;
        EXPECT_EQ(found.isStored(), 1);
        EXPECT_EQ(found.isNameChanged(), 0);
        EXPECT_EQ(found.getStoredTableName(), c.expected->getTableName()) << c.name;
    }
}

TEST_F(DataResourceRead, WhatIsMissingAndWhatItSays) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    DataResource dr;
    const ZQRC noTable = dr.retrieve("SRC", "S.MISSING");
    EXPECT_EQ(noTable, qmd::kNotFound);
    EXPECT_EQ(text(noTable.GetMethodName()), "DataResource::retrieve");
    EXPECT_EQ(text(noTable.token(0)), "DataResource");
    EXPECT_EQ(text(noTable.token(1)), "MISSING");

    const ZQRC noOwner = dr.retrieve("NOBODY", "T");
    EXPECT_EQ(noOwner, qmd::kNotFound);
    EXPECT_NE(text(noOwner.GetComment()).find("DataResource::retrieve"), std::string::npos);

    DIRId id(ZQSTRING("0000009999"));
    const ZQRC noId = dr.retrieveId(id);
    EXPECT_EQ(noId, qmd::kNotFound);
    EXPECT_EQ(text(noId.GetMethodName()), "DataResource::retrieveId");
    EXPECT_EQ(text(noId.token(1)), "0000009999");
    EXPECT_EQ(dr.isStored(), 0);

    const ZQRC viaOwner = source->retrieveDataResource("T", &dr);
    EXPECT_EQ(viaOwner, qmd::kNotFound);
    EXPECT_NE(text(viaOwner.GetComment()).find("InformationResource::retrieveDataResource"),
              std::string::npos);
}

// Every stored field comes back as written.
TEST_F(DataResourceRead, EveryColumnComesBackAsWritten) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    DataResource dr;
    ASSERT_EQ(dr.setBusinessName(u"Auftr\u00e4ge"), 0);
    ASSERT_EQ(dr.setFileType(DataResource::Fixed), 0);
    int n = 0;
    for (auto set : {&DataResource::setKeyLoc, &DataResource::setKeyLen, &DataResource::setRecLen,
                     &DataResource::setPcbInd, &DataResource::setMaxSegLen, &DataResource::setBlockSize,
                     &DataResource::setBinaryFlag, &DataResource::setKSDSFlag, &DataResource::setFirstLineNames,
                     &DataResource::setViewFlag, &DataResource::setAliasFlag, &DataResource::setMaxEditions,
                     &DataResource::setPrimaryKeyNew, &DataResource::setTableCreated,
                     &DataResource::setDimensionTableFlag, &DataResource::setFactTableFlag,
                     &DataResource::setInPartTbsp, &DataResource::setReplFlag, &DataResource::setDataImportFlag,
                     &DataResource::setCreatePrimaryKeyFlag, &DataResource::setCreateIndexFlag})
        ASSERT_EQ((dr.*set)(++n), 0);
    ASSERT_EQ(dr.setCreateTarTab(0), 0);
    ASSERT_EQ(dr.setGrantToPublic(0), 0);
    ASSERT_EQ(dr.setAutoGenCreateStmt(0), 0);
    dr.makePersistent();
    ASSERT_EQ(dr.setTypeOfCreation(DataResource::Warehouse), 0);
    ASSERT_EQ(dr.setLastColSeqNmCreate(31), 0);
    ASSERT_EQ(dr.setLastColSeqNmAlter(32), 0);
    ASSERT_EQ(dr.setHighestStatus(bvenum::Production), 0);
    ASSERT_EQ(dr.setDataImportId(33), 0);
    ASSERT_EQ(dr.setSiteId(34), 0);
    ASSERT_EQ(dr.setPassword("pw"), 0);
    ASSERT_EQ(dr.setTableSpace("TS"), 0);
    ASSERT_EQ(dr.setCharDelm("|"), 0);
    ASSERT_EQ(dr.setCDTableSchema("CDS"), 0);
    ASSERT_EQ(dr.setCDTableName("CDT"), 0);
    ASSERT_EQ(dr.setBeforeImgPrefix("X"), 0);
    ASSERT_EQ(dr.setDbNameWGX("WGX"), 0);
    ASSERT_EQ(dr.setPKeyIndexName("PKI"), 0);
    ASSERT_EQ(dr.setPKeyIndexOwner("PKO"), 0);
    ASSERT_EQ(dr.setCaptureSchema("CAP"), 0);
    ASSERT_EQ(dr.setArchLevel("0201"), 0);
    ASSERT_EQ(dr.setDecimalSymbol(","), 0);
    makeTable(*source, dr, "S.ALL");

    DataResource loaded;
    DIRId id = dr.getDIRId();
    ASSERT_EQ(loaded.retrieveId(id), 0);
    EXPECT_EQ(loaded.getBusinessName(), dr.getBusinessName());
    EXPECT_EQ(text(loaded.getIRName()), "SRC");
    n = 0;
    for (auto get : {&DataResource::getKeyLoc, &DataResource::getKeyLen, &DataResource::getRecLen,
                     &DataResource::getPcbInd, &DataResource::getMaxSegLen, &DataResource::getBlockSize,
                     &DataResource::getBinaryFlag, &DataResource::getKSDSFlag, &DataResource::getFirstLineNames,
                     &DataResource::getViewFlag, &DataResource::getAliasFlag, &DataResource::getMaxEditions,
                     &DataResource::getPrimaryKeyNew, &DataResource::getTableCreated,
                     &DataResource::getDimensionTableFlag, &DataResource::getFactTableFlag,
                     &DataResource::getInPartTbsp, &DataResource::getReplFlag, &DataResource::getDataImportFlag,
                     &DataResource::getCreatePrimaryKeyFlag, &DataResource::getCreateIndexFlag})
        EXPECT_EQ((loaded.*get)(), ++n) << n;
    EXPECT_EQ(loaded.getCreateTarTab() + loaded.getGrantToPublic() + loaded.getAutoGenCreateStmt(), 0);
    EXPECT_TRUE(loaded.isPersistent());
    EXPECT_EQ(loaded.getFileType(), DataResource::Fixed);
    EXPECT_EQ(loaded.getTypeOfCreation(), DataResource::Warehouse);
    EXPECT_EQ(loaded.getLastColSeqNmCreate(), 31);
    EXPECT_EQ(loaded.getLastColSeqNmAlter(), 32);
    ZQRC rc;
    EXPECT_EQ(loaded.getHighestStatus(rc), bvenum::Production);
    EXPECT_EQ(loaded.getDataImportId(), 33);
    EXPECT_EQ(loaded.getSiteId(), 34);
    EXPECT_EQ(loaded.getCreated().get_Stamp(), dr.getCreated().get_Stamp());
    const std::string texts = text(loaded.getPassword()) + "|" + text(loaded.getTableSpace()) + "|" +
                              text(loaded.getCharDelm()) + "|" + text(loaded.getCDTableSchema()) + "|" +
                              text(loaded.getCDTableName()) + "|" + text(loaded.getBeforeImgPrefix()) + "|" +
                              text(loaded.getDbNameWGX()) + "|" + text(loaded.getPKeyIndexName()) + "|" +
                              text(loaded.getPKeyIndexOwner()) + "|" + text(loaded.getCaptureSchema()) + "|" +
                              text(loaded.getArchLevel()) + "|" + text(loaded.getDecimalSymbol()) + "|" +
                              text(loaded.getName());
    EXPECT_EQ(texts, "pw|TS|||CDS|CDT|X|WGX|PKI|PKO|CAP|0201|,|S.ALL");
}

// A NULL column gives its field the value of a new definition, not the
// value of the row the object held before.
TEST_F(DataResourceRead, ANullColumnLoadsTheNewDefinitionsValue) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    DataResource first, second;
    ASSERT_EQ(first.setDecimalSymbol(","), 0);
    ASSERT_EQ(first.setLastColSeqNmCreate(5), 0);
    ASSERT_EQ(first.setSiteId(7), 0);
    makeTable(*source, first, "S.FIRST");
    makeTable(*source, second, "S.SECOND");
    ASSERT_EQ(db.exec("UPDATE " + db.table("dataresource") +
                      " SET fileRowCount = NULL, lastcolseqnmcreate = NULL, decimalsymbol = NULL,"
                      " SiteId = NULL, grantToPublic = NULL WHERE largeTableName = 'SECOND'"),
              0);
    DataResource dr;
    ASSERT_EQ(dr.retrieve("SRC", "S.FIRST"), 0);
    ASSERT_EQ(text(dr.getDecimalSymbol()), ",");
    ASSERT_EQ(dr.retrieve("SRC", "S.SECOND"), 0);
    EXPECT_EQ(dr.getFileRowCount(), 20);
    EXPECT_EQ(dr.getLastColSeqNmCreate(), 0);
    EXPECT_EQ(text(dr.getDecimalSymbol()), ".");
    EXPECT_EQ(dr.getSiteId(), 0);
    EXPECT_EQ(dr.getGrantToPublic(), 1);
}

TEST_F(DataResourceRead, AFileTypeTextThatNamesNoTypeLoadsAsMinusOne) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    DataResource dr;
    makeTable(*source, dr, "T");
    ASSERT_EQ(db.exec("UPDATE " + db.table("dataresource") + " SET fileType = 'Pipe'"), 0);
    DataResource loaded;
    ASSERT_EQ(loaded.retrieve("SRC", "T"), 0);
    EXPECT_EQ(static_cast<int>(loaded.getFileType()), -1);
}

// Loading another row forgets the texts and bytes of the first.
TEST_F(DataResourceRead, TextsAndBytesAreReadAgainForTheLoadedRow) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    DataResource withBytes, without;
    const char bytes[] = "abc";
    ASSERT_EQ(withBytes.setSAPParam(3, bytes), 0);
    makeTable(*source, withBytes, "A");
    makeTable(*source, without, "B");
    DataResource dr;
    ASSERT_EQ(dr.setSAPParam(3, bytes), 0);
    DIRId id = without.getDIRId();
    ASSERT_EQ(dr.retrieveId(id), 0);
    ZQRC rc;
    EXPECT_EQ(dr.getSAPParamLength(rc), 0) << "the loaded row has none";
    id = withBytes.getDIRId();
    ASSERT_EQ(dr.retrieveId(id), 0);
    EXPECT_EQ(dr.getSAPParamLength(rc), 3);
}

}  // namespace
