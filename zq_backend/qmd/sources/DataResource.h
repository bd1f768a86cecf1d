// DataResource: a table, view or file of a warehouse source or target
// (InformationResource), one row of the control table prefix.DATARESOURCE
// (object kind 5) keyed by owner, schema and table name, with its long
// texts ("DRLDesc", "DRcreate", "DRalter"), its SAP parameter bytes
// ("SAP parameters") and twelve relation collections.
//
//   object    DataResource.cpp: fields, collections, the file-type and
//             creation-type texts
//   change    draccessors.cpp: the setters (limits in characters), in memory
//   store     drstore.cpp: create, update (a rename carried on to the rows
//             of the table's columns and keys), validate
//   load      drload.cpp: retrieve (by owner and qualified name), retrieveId
//   related   drrelated.cpp: the owner, the steps, star schemas and columns
//   columns   drattributes.cpp: add, read, sort, count and delete columns;
//             the ALTER counter
//   keys      drkeys.cpp: primary and foreign keys and the step's key flags
//   DDL       drtargetddl.cpp: CREATE TABLE, unique index, ALTER TABLE of a
//             warehouse target
//   replication drreplication.cpp: control columns and index of a replica
//   sync      drsync.cpp: the locked wrappers of the server
//   lists     drlists.cpp: the object as cursor over a list of tables;
//             drsteplists.cpp: the lists of steps, processes and hosts
//   aliases   drcorrelations.cpp: the table's correlation names in steps
//   delete    drdelete.cpp: destroyID with its use checks, the steps' states
//
// Nothing commits: the unit of work is the caller's. Not thread-safe;
// threaded callers hold DIRBase::semaphore.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "DIRBase.h"
#include "DIRBinary.h"
#include "DIRString.h"
#include "DRRecord.h"
#include "InformationResource.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQLIST.h"
#include "ZQPSORTEDLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "bvtypes.h"
#include "enumTable.h"
#include "findcondition.h"

// Related classes of the families to come: columns, keys, star schemas,
// processes and correlation names.
class Attribute;
class BusinessView;
class DRCorrelation;
class ForeignKey;
class PrimaryKey;
class Process;
class SearchCriteria;
class StarSchema;
class Subject;
struct DRKVT2Cols_t;
struct DRListRow;
struct MultiAttr_t;
struct MultiAttrShared_t;

// The kind of a replication target, from the name of the step's program.
enum replTargetTableType : std::int32_t {
    REPL_TARGET_NONE = 0,
    REPL_TARGET_STAGING_TABLE = 3,
    REPL_TARGET_POINT_IN_TIME = 4,
    REPL_TARGET_BASE_AGGREGATE = 5,
    REPL_TARGET_CHANGE_AGGREGATE = 6,
    REPL_TARGET_USER_COPY = 8,
};

class DataResource : public DIRBase {
public:
    // The layout of a file (enumeration domain 2).
    enum fType { NotSet = 0, Comma = 1, Fixed = 2, Tab = 3, Character = 4 };
    // How the definition came to be (domain 3).
    enum createType { Manual = 1, CatalogImport = 2, ImportFendlerow = 3, Warehouse = 4 };

    DataResource();
    ~DataResource() override;
    DataResource(const DataResource&) = delete;
    DataResource& operator=(const DataResource&) = delete;

    // For a list that loads its next row into this object: the long texts
    // are read again on their next use and the relation collections start
    // afresh, built as the constructor builds them.
    void resetForNextRow();

    // --- the enumerations --------------------------------------------------------
    // Display texts (national-language where the row has a key); a value
    // without a row gives the empty text, a text that names none 0.
    static ZQSTRING fTypeToString(fType value);
    static fType fTypeFromString(const ZQSTRING& text);
    static ZQSTRING createTypeToString(createType value);
    static createType createTypeFromString(const ZQSTRING& text);
    // The file types one by one, from Comma; the empty text ends the walk.
    ZQSTRING listFirstfType();
    ZQSTRING listNextfType();

    // --- storing (drstore.cpp) ---------------------------------------------------
    // A new row under an owner of that kind, sub-kind and warehouse flag; the
    // long texts and SAP bytes after it. isNew 0 stores it under its own id.
    ZQRC create(const dbaseType& dbType, const sdbType& IRsubType, int isWarehouse, int isNew);
    // The stored or loaded definition's row; updateAlterCreate 0 keeps the
    // stored column counters. A rename is carried on to the rows of the
    // table's columns and keys; 3171 (warning flag set) when steps use it.
    ZQRC update(int updateAlterCreate);
    // 3743 for a table without columns, unless its owner is a flat file.
    ZQRC validate();
    // Checks nothing.
    ZQRC validateRelationships() { return ZQRC(); }

    // --- loading (drload.cpp) ----------------------------------------------------
    // The table of the owner by "schema.table" (the owner's case rule
    // applied; a flat file's name whole); 3142 when there is none.
    ZQRC retrieve(const ZQSTRING& input_IRName, const ZQSTRING& input_name);
    ZQRC retrieveId(DIRId& ID);

    // --- related objects (drrelated.cpp); 3104 while not stored ---------------------
    InformationResource* getInformationResource(ZQRC& rc);
    BusinessView* getBusinessViewOutput(ZQRC& rc);
    RelationCollection<BusinessView>* getBusinessViewInputList(ZQRC& rc);
    RelationCollection<BusinessView>* getBusinessViewOutputList(ZQRC& rc);
    RelationCollection<StarSchema>* getStarSchemaList(ZQRC& rc);
    RelationCollection<Attribute>* getAttributeList(ZQRC& rc);
    RelationCollection<ForeignKey>* getForeignKeyList() { return foreignKeyList.get(); }
    // The table's primary key ("DR_TO_PrimaryKey_Rel", at most one).
    RelationCollection<PrimaryKey>* getPrimaryKeyList() { return primaryKeyRel.get(); }
    // Its first key, owned by the table; null when it has none, or on a
    // failed read (in rc).
    PrimaryKey* getPrimaryKey(ZQRC& rc);

    // --- columns (drattributes.cpp); 3104 while not stored or without owner ----------
    // One new column of the table, stored and linked; the caller keeps it.
    ZQRC createAttribute(Attribute* new_Attr, int byPassODBC);
    // Every column of the list (four rows to an INSERT), all or none, under
    // ids drawn as one block, then a relation row for every column row of
    // the table that has none. 3490 for a target's overlong column name.
    ZQRC createAttributes(ZQLIST<Attribute*>* attList);
    ZQRC retrieveAttribute(const ZQSTRING& attr_name, Attribute* new_Attr);
    // The columns by sequence number (equal numbers in collection order);
    // the list is the table's, refilled by each call.
    ZQPSORTEDLIST<Attribute>* getSortedAttributeList(ZQRC& rc);
    // Deletes the table's columns and their relation rows.
    ZQRC destroyAttributes();
    std::int32_t getAttributeCount();

    // --- keys (drkeys.cpp); 3104 while not stored, 3106 for a null key ---------------
    // The key stored and linked; the caller keeps it. The first primary key
    // of a table whose writing step is in Test sets the step's
    // primary-key flag first.
    ZQRC createPrimaryKey(PrimaryKey* newPrimaryKey);
    // The primary key, its pairs and its link deleted; a writing step in
    // Test has its primary-key flag cleared. No key: success.
    ZQRC destroyPrimaryKey();
    ZQRC createForeignKey(ForeignKey* newForeignKey, PrimaryKey* usesPrimaryKey);
    // A writing step in Test has its foreign-key flag cleared once no
    // foreign key of the table waits for an ALTER.
    ZQRC destroyForeignKey(ForeignKey* oldForeignKey);

    // --- target table statements (drtargetddl.cpp) --------------------------------
    // Names that no generated statement can take (qmd::generatedName) give
    // 3122 and no statement.
    // The generated CREATE TABLE (kept in memory as createStmt) when it is
    // generated, else the stored text; on a failed generation the stored
    // text, with the failure in rc.
    ZQSTRING getCreateStmt(ZQRC& rc);
    // CREATE TABLE with the columns in sequence order, the primary key when
    // createPrimaryKeyFlag is set, and the table spaces; empty on failure.
    ZQSTRING genAutoCreateStmt(ZQRC& rc);
    // The unique index of the primary key that the last CREATE built; empty
    // unless the owner's sub-kind is 3 and createIndexFlag is set.
    ZQSTRING genUniqueIndexStmt() const { return uniqueIndexStmt; }
    // The table's name as a generated statement writes it, schema and table
    // each checked by qmd::generatedName (3122 with method).
    ZQRC getGeneratedName(const char* method, ZQSTRING& out) const { return targetName(method, out); }
    // The data table space, and " INDEX IN " with the index table space.
    ZQSTRING getKVTTableNameSpace();
    // ALTER TABLE with an ADD clause for each column numbered above the
    // CREATE counter up to the ALTER counter, into alterStmt; 3774 for an
    // owner of sub-kind 4.
    ZQRC genAlterStmt();
    // genAlterStmt's text; a single blank on failure.
    ZQSTRING getAlterTableStmt(ZQRC& rc);
    // 1 when an ALTER is due on a created target.
    int alterTable() const;
    // The counters levelled and the new-key flag cleared, stored.
    void alterTableSuccessful();

    // --- replication targets (drreplication.cpp) ----------------------------------
    // CREATE INDEX over the control column of a staging table (3) or an
    // aggregate (5, 6), named "IX" and the local time to the second; empty
    // for other kinds.
    ZQSTRING getCreateJRIndexStatement(replTargetTableType targetTableType);
    // Adds the kind's control columns that the table lacks, numbered from
    // start (-1: after the highest sequence number), through createAttributes.
    ZQRC createJRAttributes(std::int32_t start, replTargetTableType targetTableType, int createUOWColumns);

    // --- locked wrappers for threaded callers (drsync.cpp) -----------------------------
    // The plain method under DIRBase::semaphore. When the lock cannot be
    // taken the method is not called: the failure, with the comment
    // "DataResource::sync_<name> - Acquire", is the result or goes into rc,
    // and a value-returning wrapper gives null or the empty text.
    ZQRC sync_update(int updateAlterCreate);
    ZQRC sync_setTableCreated(int value);
    ZQRC sync_retrieveId(DIRId& ID);
    InformationResource* sync_getInformationResource(ZQRC& rc);
    ZQSTRING sync_getCreateJRIndexStatement(replTargetTableType targetTableType);
    ZQSTRING sync_getAlterTableStmt(ZQRC& rc);
    void sync_alterTableSuccessful();
    ZQPSORTEDLIST<Attribute>* sync_getSortedAttributeList(ZQRC& rc);

    // --- setters (draccessors.cpp) -------------------------------------------------
    // Texts with a limit refuse a longer value (characters) with 3110 and
    // keep the old one.
    ZQRC setIRName(const ZQSTRING& value);
    ZQRC setFileType(fType value);
    ZQRC setKeyLoc(int value);
    ZQRC setKeyLen(int value);
    ZQRC setRecLen(int value);
    ZQRC setPcbInd(int value);
    ZQRC setMaxSegLen(int value);
    ZQRC setBlockSize(int value);
    ZQRC setTypeOfCreation(createType value);
    ZQRC setPassword(const ZQSTRING& value);
    ZQRC setTableSpace(const ZQSTRING& value);
    // The table space of the table's indexes.
    ZQRC setTableIndex(const ZQSTRING& value);
    ZQRC setKVTTableNameSpace(const ZQSTRING& value);
    ZQRC setBinaryFlag(int value);
    ZQRC setKSDSFlag(int value);
    ZQRC setFirstLineNames(int value);
    ZQRC setCharDelm(const ZQSTRING& value);
    ZQRC setViewFlag(int value);
    ZQRC setAliasFlag(int value);
    // The name setters raise nameChanged when the value differs (case counts).
    ZQRC setSchemaName(const ZQSTRING& value);
    ZQRC setTableName(const ZQSTRING& value);
    // "schema.table" split at the first "."; without one the schema is
    // empty. A name holding "&" gives 3118 and is assigned all the same.
    ZQRC setName(const ZQSTRING& value);
    ZQRC setBusinessName(const ZQSTRING& value);
    ZQRC setCreateTarTab(int value);
    ZQRC setGrantToPublic(int value);
    void makePersistent() { row.persistent = 1; }
    void makeTransient() { row.persistent = 0; }
    ZQRC setMaxEditions(int value);
    ZQRC setLastColSeqNmCreate(long value);
    ZQRC setLastColSeqNmAlter(long value);
    ZQRC setPrimaryKeyNew(int value);
    ZQRC setTableCreated(int value);
    ZQRC setAutoGenCreateStmt(int value);
    ZQRC setHighestStatus(bvenum::statusEnum value);
    void setCreateStmt(const ZQSTRING& value) { createStmt.setValue(value); }
    void setAlterStmt(const ZQSTRING& value) { alterStmt.setValue(value); }
    ZQRC setDimensionTableFlag(int value);
    ZQRC setFactTableFlag(int value);
    ZQRC setInPartTbsp(int value);
    ZQRC setCDTableSchema(const ZQSTRING& value);
    ZQRC setCDTableName(const ZQSTRING& value);
    ZQRC setBeforeImgPrefix(const ZQSTRING& value);
    ZQRC setReplFlag(int value);
    // The bytes are copied; written by the next create or update.
    ZQRC setSAPParam(long length, const void* bytes);
    ZQRC setDataImportFlag(int value);
    ZQRC setDataImportId(long value);
    ZQRC setSiteId(long value);
    ZQRC setCreatePrimaryKeyFlag(int value);
    ZQRC setCreateIndexFlag(int value);
    ZQRC setPKeyIndexOwner(const ZQSTRING& value);
    ZQRC setPKeyIndexName(const ZQSTRING& value);
    ZQRC setCaptureSchema(const ZQSTRING& value);
    ZQRC setArchLevel(const ZQSTRING& value);
    ZQRC setDecimalSymbol(const ZQSTRING& value);
    ZQRC setDbNameWGX(const ZQSTRING& value);
    ZQRC setFileRowCount(std::int32_t value) {
        row.fileRowCount = value;
        return ZQRC();
    }

    // --- getters -------------------------------------------------------------------
    ZQSTRING getIRName() const { return row.irName; }
    fType getFileType() const { return static_cast<fType>(row.fileType); }
    int getKeyLoc() const { return row.keyLoc; }
    int getKeyLen() const { return row.keyLen; }
    int getRecLen() const { return row.recLen; }
    int getPcbInd() const { return row.pcbInd; }
    int getMaxSegLen() const { return row.maxSegLen; }
    int getBlockSize() const { return row.blockSize; }
    TimeStamp getCreated() const { return row.created; }
    createType getTypeOfCreation() const { return static_cast<createType>(row.typeOfCreation); }
    ZQSTRING getPassword() const { return row.password; }
    ZQSTRING getTableSpace() const { return row.tableSpace; }
    ZQSTRING getTableIndex() const { return row.tableIndex; }
    int getBinaryFlag() const { return row.binaryFlag; }
    int getKSDSFlag() const { return row.ksdsFlag; }
    int getFirstLineNames() const { return row.firstLineNames; }
    int getViewFlag() const { return row.viewFlag; }
    int getAliasFlag() const { return row.aliasFlag; }
    ZQSTRING getCharDelm() const { return row.charDelm; }
    ZQSTRING getDecimalSymbol() const { return row.decimalSymbol; }
    ZQSTRING getSchemaName() const { return row.schemaName; }
    ZQSTRING getTableName() const { return row.tableName; }
    // "schema.table", or the table alone when the schema is empty.
    ZQSTRING getName() const;
    ZQSTRING getBusinessName() const { return name; }
    int getCreateTarTab() const { return row.createTarTab; }
    int getGrantToPublic() const { return row.grantToPublic; }
    int getPrimaryKeyNew() const { return row.primaryKeyNew; }
    int getTableCreated() const { return row.tableCreated; }
    int getAutoGenCreateStmt() const { return row.autoGenCreateStmt; }
    int isPersistent() const { return row.persistent != 0; }
    int getMaxEditions() const { return row.maxEditions; }
    long getLastColSeqNmCreate() const { return row.lastColSeqNmCreate; }
    long getLastColSeqNmAlter() const { return row.lastColSeqNmAlter; }
    int getDimensionTableFlag() const { return row.dimensionTableFlag; }
    int getFactTableFlag() const { return row.factTableFlag; }
    int getInPartTbsp() const { return row.inPartTbsp; }
    int getReplFlag() const { return row.replFlag; }
    int getDataImportFlag() const { return row.dataImportFlag; }
    int getCreatePrimaryKeyFlag() const { return row.createPrimaryKeyFlag; }
    int getCreateIndexFlag() const { return row.createIndexFlag; }
    ZQSTRING getCDTableSchema() const { return row.cdTableSchema; }
    ZQSTRING getCDTableName() const { return row.cdTableName; }
    ZQSTRING getBeforeImgPrefix() const { return row.beforeImgPrefix; }
    long getDataImportId() const { return row.dataImportId; }
    long getSiteId() const { return row.siteId; }
    long getFileRowCount() const { return row.fileRowCount; }
    ZQSTRING getPKeyIndexOwner() const { return row.pKeyIndexOwner; }
    ZQSTRING getPKeyIndexName() const { return row.pKeyIndexName; }
    ZQSTRING getCaptureSchema() const { return row.captureSchema; }
    ZQSTRING getArchLevel() const { return row.archLevel; }
    ZQSTRING getDbNameWGX() const { return row.dbNameWGX; }
    int getSourceLinkCount() const { return sourceLinkCount; }
    // The stored highest state of the steps that write the table; rc untouched.
    bvenum::statusEnum getHighestStatus(ZQRC& rc) const;
    // The SAP parameter bytes, read on first use; a failed read in rc.
    long getSAPParamLength(ZQRC& rc) { return sapParam.getLength(rc); }
    const unsigned char* getSAPParam(ZQRC& rc) { return sapParam.getData(rc); }

    // --- table lists (drlists.cpp) --------------------------------------------------
    // The object is the cursor: a listFirst method runs its select and loads
    // the first row here (3142 when there is none, with the tokens
    // "DataResource" and the table name held before); listNext loads the
    // next, reading the row's long texts and related objects afresh (3142
    // ends the list and frees it). A listFirst abandons an unfinished list.
    ZQRC listFirstIR(const ZQSTRING& irname);
    ZQRC listFirstSchema();
    ZQRC listFirstTableSpace();
    ZQRC listFirstTableIndex();
    // The tables of the source or target that no step fills.
    ZQRC listFirstWarehouseNOBV(const ZQSTRING& irname);
    ZQRC listFirstUDPManaged(DIRId& bvid);
    ZQRC listFirstUDPManagedCascade(DIRId& bvid);
    // The step's source tables that none of its join links (inner or
    // outer) touches, in id order.
    ZQRC listFirstBVDRNOJOIN(DIRId& bvid);
    ZQRC listFirstStarSchema(DIRId& bvid);
    // The tables of every source of selectedIR's database, host and
    // sub-kind that a group of the logged-on user may use (for the target
    // too); 3834 with nobody logged on, and the object unchanged.
    ZQRC listFirstPhysical(InformationResource* selectedIR, DIRId& targetIRId);
    ZQRC listFirstPhysicalSrc(InformationResource* selectedIR);
    // The tables of IR with a primary key, made by any creation type; those
    // the warehouse made only when BV_Status is "Development" or a step in
    // Test or Production fills them.
    ZQRC listFirstPrimary(InformationResource* IR, const ZQSTRING& BV_Status);
    ZQRC listNext();
    // Every schema (table space, index table space) that a table names,
    // each once, in name order; rc 0 after the whole walk.
    static ZQLIST<ZQSTRING> getZQDefinedSchema(ZQRC& rc);
    static ZQLIST<ZQSTRING> getZQDefinedTableSpace(ZQRC& rc);
    static ZQLIST<ZQSTRING> getZQDefinedTableIndex(ZQRC& rc);

    // --- lists of steps, processes and hosts (drsteplists.cpp) --------------------------
    // Read on with listNext.
    ZQRC listFirstByBVSourceTables(BusinessView* inputBV);
    ZQRC listFirstHiddenBV(BusinessView* bv);
    ZQRC listFirstByProcess(DIRId& id);
    ZQRC listFirstBySchemaDatabase(const ZQSTRING& schema, InformationResource* ir);
    // "host.database" of a warehouse target that a group of the logged-on
    // user may use; 3834 with nobody logged on.
    ZQRC listFirstByHostnameDatabase(const ZQSTRING& hostnameDbname);
    ZQRC listFirstByDataImport(const ZQSTRING& irname);
    // The step's source tables, each once with the number of correlation
    // names under which the step reads it (at least 1, getSourceLinkCount);
    // 3104 without a step. Read on only with its own next.
    ZQRC listFirstByBVSourceMultiLinkTables(BusinessView* inputBV);
    ZQRC listNextByBVSourceMultiLinkTables();

    // --- correlation names (drcorrelations.cpp); 3104 while not stored -------------------
    // The table's first correlation name in the step; empty with rc 0 when none.
    ZQSTRING getCorrelationName(BusinessView* assocBV, ZQRC& rc);
    // Appends the table's correlation names in the step and their ids.
    ZQRC getCorrelationNamesList(BusinessView* assocBV, ZQLIST<ZQSTRING>* correlationNames,
                                 ZQLIST<DIRId>* correlationIds);
    // Adds a correlation in the step (the step's multiple-link flag
    // recomputed); with an id, an unset one ("0000000000", "XXXXXXXXXX")
    // adds and receives the new id, any other renames that correlation.
    ZQRC setCorrelationName(BusinessView* assocBV, const ZQSTRING& newName);
    ZQRC setCorrelationName(BusinessView* assocBV, const ZQSTRING& newName, DIRId& correlationId);
    // The table's correlations in the step, with their relation rows.
    ZQRC destroyCorrelations(BusinessView* assoc);

    // --- deletion and use (drdelete.cpp) ---------------------------------------------------
    // Deletes the definition and records it in the catalog history; with
    // destroyRel only a table in use by nothing (isInUse(byPassInUse)), and
    // then with its correlations, columns, keys, texts and relation rows.
    static ZQRC destroyID(DIRId& ID, int destroyRel, int byPassInUse);
    // 0 when no step but bvID uses the table, else the first use: a writing
    // step (3153, unless byPassInUse), a reading step (3154; with
    // byPassInUse and a set bvID only another step), a program-managed or
    // hidden use (3171), a primary key that foreign keys refer to, a column
    // in use.
    ZQRC isInUse(int byPassInUse);
    ZQRC isInUse(DIRId& bvID, int byPassInUse);
    // 1 when a step that writes or reads the table is in Production.
    int isInProduction() const;
    // The highest state of the steps that write the table or manage it by
    // program (Development when none); 3104 while not stored.
    bvenum::statusEnum getHighestStatusKVT(ZQRC& rc);

    // --- copies (drcopy.cpp) ------------------------------------------------------------
    // This definition takes src's settings, descriptions and CREATE and
    // ALTER texts (not its own state: id, business name, column counters,
    // created flag, highest state, capture schema, level, decimal symbol)
    // under the new name, in memory: "schema.table" split at the first "."
    // (no schema: this one's, or the configured "prefix" when it has none),
    // with the SAP parameter; or schema and table as given, without it.
    // 3165 without src.
    ZQRC copy(DataResource* src, ZQSTRING new_DRName);
    ZQRC copy(DataResource* src, ZQSTRING new_largeSchemaName, ZQSTRING new_largeTableName);
    // The copy stored as a new table of newIR (a file's name whole) with
    // copies of src's columns, primary key and foreign keys (referring to
    // the parent keys of src's), all or nothing. deepCopy2 sets the
    // create-target-table flag. 3716 without src, name or newIR; 3717 for
    // src not stored.
    ZQRC deepCopy(DataResource* src, const ZQSTRING& newDRName, InformationResource* newIR);
    ZQRC deepCopy2(DataResource* src, const ZQSTRING& newDRName, InformationResource* newIR, int newCreateTarTab);
    // A key of the same name as srcres's primary key on the stored tarres,
    // over tarres's columns of the key columns' names (newirname and
    // newdrname name tarres for the column lookup), in the key's order;
    // nothing without a key. A step's deep copy calls it too.
    ZQRC copyPrimaryKeys(DataResource* srcres, DataResource* tarres, const ZQSTRING& newirname,
                         const ZQSTRING& newdrname);
    // The foreign keys of srcres copied onto tarres, the table newdrname
    // ("schema.table") of the source or target newirname: each a key of the
    // same name referring to the same parent key, its pairs on tarres's
    // columns of the same names (3142 for a name tarres lacks). A key
    // without pairs is copied alone, or with pairsRequired gives
    // createKeyMaps' 3775 once the key is stored. The first failure is
    // returned; what was stored before it is the caller's to keep or undo.
    ZQRC copyForeignKeys(DataResource* srcres, DataResource* tarres, const ZQSTRING& newirname,
                         const ZQSTRING& newdrname, bool pairsRequired = false);

    // --- default names (drdefaultnames.cpp) ----------------------------------------------
    // Up to countNames names for a new table of the target, from the step's
    // name (its first 11 characters, double quotes as "_", then "_T"),
    // that are free in the target under the configured "prefix" schema: the
    // plain name, the "(2)" name, the successors of the numbered names the
    // target has (a name a table anywhere has is not proposed), then further
    // numbers. Names are delimited (the target's default delimiter, or a
    // double quote) from the "(2)" name on, and the plain one too when the
    // base holds a special character. countNames 0 or less: every free
    // name found, no further numbers, rc 3142. A failed read ends the list
    // with the failure in rc; replFlag changes nothing.
    static ZQLIST<ZQSTRING> getDefaultNameTable(InformationResource* ir, const ZQSTRING& StepName, ZQRC& rc,
                                                int countNames, int replFlag);
    // nameTODO with every occurrence of the one character charReplace
    // replaced by subChar.
    static ZQSTRING getNameReplaceString(const ZQSTRING& nameTODO, const ZQSTRING& charReplace,
                                         const ZQSTRING& subChar);

    // --- sample data statement (drsample.cpp) ---------------------------------------------
    // "SELECT " and the columns in sequence order (" " before the first,
    // " , " between), qualified by the table's name, then " FROM " and the
    // table; a file's columns unqualified, from its name or, copied by FTP,
    // from "&FTPfileName". Columns that a pending ALTER of the populating
    // step's table adds are left out. Empty with the failure in rc when the
    // owner or step cannot be read (3104 without an owner); a failed column
    // walk leaves its failure in rc and the columns taken so far.
    ZQSTRING getSQLSelectData(ZQRC& rc);

    // --- search by conditions (drfind.cpp, drstarfind.cpp) --------------------------
    // The find dialog's table searches. The conditions (joined by AND when
    // AndSeparator is not 0, else OR) are written by the find builder
    // (findcondition.h) as one group, then a restriction (the tables of a
    // process, subject, source, target or star schema; with the object
    // given, of that one, 3104 while it is not stored) and a kind filter
    // (views, files, ordinary tables) are appended. A condition the builder
    // refuses is returned and no list is opened. The object is the cursor,
    // in table id order (3142 when nothing matches, with the tokens
    // "DataResource" and the table name held before). With each table row
    // the associates given are loaded for that table: assocIR its owner,
    // assocPR the process that holds it (within the process or subject
    // searched, if any), assocSTAR the star schema that holds it (within
    // the one searched, if any), the lowest id when several do; an
    // associate is left not stored when the table has none. caseSensitive
    // changes nothing.
    ZQRC listFirstByFindInfo(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                             InformationResource& assocIR, int viewFlag, int fileFlag);
    ZQRC listFirstByFindInfoSubject(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                    Process& assocPR, Subject* isub, int viewFlag, int fileFlag, int tableFlag);
    ZQRC listFirstByFindInfoSubject(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                    InformationResource& assocIR, Process& assocPR, Subject* isub,
                                    int viewFlag, int fileFlag, int tableFlag);
    ZQRC listFirstByFindInfoProcess(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                    Process& assocPR, Process* iprocess, int viewFlag, int fileFlag, int tableFlag);
    ZQRC listFirstByFindInfoProcess(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                    InformationResource& assocIR, Process& assocPR, Process* iprocess,
                                    int viewFlag, int fileFlag, int tableFlag);
    ZQRC listFirstByFindInfoSIR(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                InformationResource& assocIR, InformationResource* iSIR, int viewFlag,
                                int fileFlag, int tableFlag);
    ZQRC listFirstByFindInfoTIRF(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                 InformationResource& assocIR, InformationResource* iTIR, int fileFlag,
                                 int tableFlag);
    // The forms with fewer flags search as the full forms with tableFlag set
    // (ordinary tables, and views or files as their flags ask); the
    // target's form without flags takes every kind.
    ZQRC listFirstByFindInfoSubject(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                    Process& assocPR, Subject* isub, int viewFlag, int fileFlag);
    ZQRC listFirstByFindInfoProcess(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                    Process& assocPR, Process* iprocess, int viewFlag, int fileFlag);
    ZQRC listFirstByFindInfoSIR(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                InformationResource& assocIR, InformationResource* iSIR, int viewFlag,
                                int fileFlag);
    ZQRC listFirstByFindInfoTIR(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                InformationResource& assocIR, InformationResource* iTIR);
    ZQRC listFirstByFindInfoTIRF(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                 InformationResource& assocIR, InformationResource* iTIR, int fileFlag);
    // The next found table with the associates given; 3142 at the end (the
    // associates keep the last row's), 3116 without a list.
    ZQRC listNextByFindInfo(InformationResource& assocIR);
    ZQRC listNextByFindInfoRetProcess(Process& assocPR);
    ZQRC listNextByFindInfoRetProcess(Process& assocPR, InformationResource& assocIR);
    // The tables of any star schema, or of iStar when it is given.
    ZQRC listFirstByFindInfoStarSchema(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                       StarSchema& assocSTAR);
    ZQRC listFirstByFindInfoStarSchema(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                       StarSchema& assocSTAR, StarSchema* iStar);
    ZQRC listFirstByFindInfoStarSchema(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                       StarSchema& assocSTAR, StarSchema* iStar, InformationResource& assocIR);
    ZQRC listNextByFindInfoRetStar(StarSchema& assocSTAR);
    ZQRC listNextByFindInfoRetStar(StarSchema& assocSTAR, InformationResource& assocIR);
    // The find builder in the table definitions' form: " where " and the
    // terms, empty with the failure in rc; an IN list or range of a text
    // column appended to whereClause.
    static ZQSTRING buildFindInfoBase(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                      ZQRC& rc);
    static ZQRC buildWhereIn(ZQSTRING& newCompValue, ZQSTRING& columnName, ZQSTRING& OperEx,
                             ZQSTRING& whereClause);
    static ZQRC buildWhereBetween(ZQSTRING& newCompValue, ZQSTRING& columnName, ZQSTRING& OperEx,
                                  ZQSTRING& whereClause);

    // The state of the object, for callers that carry a change on (and tests).
    int isStored() const { return stored; }
    int isNameChanged() const { return nameChanged; }
    ZQSTRING getStoredSchemaName() const { return storedSchemaName; }
    ZQSTRING getStoredTableName() const { return storedTableName; }
    // What update changes in the object besides the row's values: the
    // owner's name, the row's stamp and updater, and the rename it carries.
    // A caller whose unit of work rolls an update back (a failed move) puts
    // the object back as it was, so that it still matches its row.
    struct UpdateMarks {
        ZQSTRING irName, updatedBy, storedSchemaName, storedTableName;
        TimeStamp updateTs;
        int nameChanged = 0;
    };
    UpdateMarks updateMarks() const;
    void restoreUpdateMarks(const UpdateMarks& marks);

private:
    // DataResource.cpp
    void buildCollections();
    void dropCollections();

    // drstore.cpp
    ZQRC verify_attributes();
    void verify_Name(const dbaseType& dbType);
    // The file type's default and the delimiter it implies.
    void applyFileDefaults(bool flatFile);
    ZQRC keepStoredCounters();
    ZQRC storeTexts(const char* method, const char* sapComment);
    ZQRC carryRename();
    ZQRC renameColumnsAndKeys();

    // drload.cpp
    ZQRC addDRAttributesSelect(DIRSelect& sparm, DRKVT2Cols_t& DRKVT2Cols);
    // The fetched row into the object: every stored field, NULL as a new
    // definition has it; the long texts and bytes are read again on use.
    void populateProxy(DRKVT2Cols_t& DRKVT2_data);
    // Fetches the first row of the prepared select; false when none came.
    ZQRC loadFirst(DIRSelect& select, ZQOdbcCursor& cursor, DRKVT2Cols_t& cols, bool& found);

    // drattributes.cpp
    // The owner of a stored table; null with rc (3104 when none).
    InformationResource* storedOwner(const char* method, ZQRC& rc);
    // Columns added to a target that exists and that a step in test or
    // production writes raise lastColSeqNmAlter, and the row is stored.
    ZQRC incrementLastColSeqNmAlter(std::uint32_t numAttr);
    ZQRC BindAttrParameter(ZQOdbcCursor& cursor, MultiAttrShared_t& shared, Attribute& inputAttr,
                           const char* newid, unsigned bindNum, MultiAttr_t& MultiAttp);

    // drkeys.cpp
    ZQRC storedKeyOwner(const char* method) const;
    // Sets the step's primary or foreign key flag and stores the step, when
    // the step is in Test.
    enum class KeyFlag { Primary, Foreign };
    ZQRC flagTestStep(BusinessView* step, KeyFlag flag, int value);

    // drtargetddl.cpp
    // The table's "schema.table" (or table) for a generated statement.
    ZQRC targetName(const char* method, ZQSTRING& out) const;
    ZQRC tableSpaceClause(ZQSTRING& clause) const;
    // Appends the primary key clause; builds uniqueIndexStmt.
    ZQRC addPrimaryKeys(ZQSTRING& stmt, int comma);
    // The number of the table's edition row; 3768 when there is none.
    std::uint32_t getCurrentEdition(ZQRC& rc);

    // draccessors.cpp
    ZQRC setLimited(ZQSTRING& field, const ZQSTRING& value, std::size_t limit, const char* setter,
                    const char* token);

    // drlists.cpp, drsteplists.cpp: a list's where text and parameters
    // (texts, then ids, each in marker order).
    struct ListQuery;
    ZQRC openList(const ListQuery& query);
    ZQRC fetchListed(const char* endMethod, bool endTokens);
    ZQRC fetchMultiLink(const char* endMethod, bool endTokens);
    void endList();
    using NameOf = ZQSTRING (DataResource::*)() const;
    static ZQLIST<ZQSTRING> definedNames(ZQRC (DataResource::*first)(), NameOf nameOf, ZQRC& rc);

    // drcorrelations.cpp: every correlation of the table in every step,
    // with their relation rows (for destroyID).
    ZQRC destroyCorrelations();
    // drdelete.cpp: the rest of destroyID's full deletion, and the columns
    // with their long texts and catalog-history rows.
    ZQRC destroyDependants(DIRId& ID);
    ZQRC destroyColumns();

    // drcopy.cpp
    ZQRC copySettings(DataResource* src, const ZQSTRING& schema, const ZQSTRING& table);
    ZQRC copyStored(DataResource* src, const ZQSTRING& newDRName, InformationResource* newIR,
                    std::optional<int> createTarTab);
    // The columns and keys of src, copied to this stored table.
    ZQRC copyDependants(DataResource* src);
    ZQRC CopyAttributes(const ZQSTRING& irname, const ZQSTRING& newschemaname, const ZQSTRING& newtablename,
                        DIRId& srcdrid, DIRId& trgdrid);

    // drfind.cpp, drstarfind.cpp: a search's list and what it loads beside
    // each row.
    struct FindQuery;
    struct Associates {
        InformationResource* owner = nullptr;
        Process* process = nullptr;
        StarSchema* star = nullptr;
    };
    ZQRC openFind(const FindQuery& query, const Associates& with);
    ZQRC nextFound(const char* method, const char* endMethod, const Associates& with);
    // Each associate given loaded for the table row now held.
    ZQRC loadAssociates(const Associates& with);
    // The restriction of the open search and the id of its object (unset:
    // none), which also bounds the associates.
    SearchRestriction foundWithin = SearchRestriction::None;
    DIRId foundWithinId;

    DRRecord row;  // the stored fields
    int stored = 0;
    int nameChanged = 0;
    ZQSTRING storedSchemaName;
    ZQSTRING storedTableName;
    int maxSchemaNameLength = 128;
    int maxTableNameLength = 255;
    DIRString createStmt;
    DIRString alterStmt;
    DIRBinary sapParam;
    ZQSTRING uniqueIndexStmt;  // built with the last CREATE statement; never stored
    int sourceLinkCount = 0;
    // The columns by sequence number, for the column listing; not owned.
    std::unique_ptr<ZQPSORTEDLIST<Attribute>> sortedAttributeList;
    enumIterator fTypeIterator;

    std::unique_ptr<RelationCollection<Attribute>> attributeList;
    std::unique_ptr<RelationCollection<InformationResource>> informationResourceRel;
    std::unique_ptr<RelationCollection<BusinessView>> businessViewInputList;
    std::unique_ptr<RelationCollection<StarSchema>> starSchemaList;
    std::unique_ptr<RelationCollection<BusinessView>> businessViewOutputList;
    std::unique_ptr<RelationCollection<BusinessView>> udpManagedRel;
    std::unique_ptr<RelationCollection<PrimaryKey>> primaryKeyRel;
    std::unique_ptr<RelationCollection<ForeignKey>> foreignKeyList;
    std::unique_ptr<RelationCollection<BusinessView>> udpManagedCascadeRel;
    std::unique_ptr<RelationCollection<Process>> processRel;
    std::unique_ptr<RelationCollection<DRCorrelation>> correlationRel;
    std::unique_ptr<RelationCollection<BusinessView>> hiddenRel;

    // The open list (drlists.cpp): the row buffer that its statement binds,
    // declared before the list so that the statement goes first.
    std::unique_ptr<DRListRow> rowBuffer;
    qmd::ListCursor list;
};
