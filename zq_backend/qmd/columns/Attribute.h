// Attribute: a column of a warehouse table or a field of a file (object
// kind 6), one row of the control table prefix.ATTRIBUTE keyed by the
// owner's source or target, the table's schema and name, and the column
// name; its long description is "ATTRLDesc". It carries its type twice, as
// the native type of its own database and as an ODBC type name.
//
//   object    Attribute.cpp: fields, collections, setters (limits in
//             characters), getters and the related objects
//   store     attributestore.cpp: create with its checks and type derivation
//   load      attributeload.cpp: retrieve, retrieveId, the row loader
//   lists     attributelists.cpp: a table's columns in sequence order, the
//             next row of every listing, the sync_ forms
//   map order attributemaporder.cpp: a step's input and output columns in
//             map order, a table's columns by ODBC type or without a map
//   types     attributetypes.cpp: ODBC type codes, literals, the column's
//             DDL, date tokens, native types, compatibility
//   type info attributetypeinfo.cpp: a step's mapped input columns with
//             their source or target kind
//   in use    attributeinuse.cpp: whether maps, conditions, keys or the
//             texts of steps use the column
//   removal   attributeremove.cpp: update, copy, the deletion with its
//             catalog-history row
//   search    attributefind.cpp: the find dialog's column search with the
//             owner of each column found; attributefindinfo.cpp: its
//             conditions, written by the find builder (findcondition.h)
//
// A listing loads each row into the object it runs on; the related objects
// are read again for every next row. Nothing commits: the unit of work is
// the caller's. Not thread-safe; threaded callers use the sync_ forms.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "AttributeRecord.h"
#include "DIRBase.h"
#include "DataTypeConversion.h"
#include "InformationResource.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQLIST.h"
#include "ZQOdbcCursor.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "bvtypes.h"
#include "textbinding.h"

class AttributeLink;
class BusinessView;
class DataResource;
class KeyMap;
class Map;
class Process;
class SearchCondition;
class SearchCriteria;
class StarSchema;
class Subject;
struct AKVT2Cols_t;
struct TypeInfoCols;

class Attribute : public DIRBase {
public:
    Attribute();
    ~Attribute() override;
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;

    // --- setters (Attribute.cpp) ------------------------------------------------------
    // A limited text refuses a longer value (characters) with 3110 and keeps
    // the old one. The setters of the row's columns raise the changed mark
    // when the value differs; setOrdinalNo, setIsEditionCol, the schema and
    // table setters and setBusinessName do not.
    // A name holding "&" gives 3118 and is stored all the same.
    ZQRC setName(const ZQSTRING& parm);
    ZQRC setBusinessName(const ZQSTRING& parm);
    // "schema.table" split at the first "." (a flat file's stored column
    // takes it whole as the table); "&" gives 3118, both fields set anyway.
    ZQRC setDRName(const ZQSTRING& parm);
    ZQRC setIRName(const ZQSTRING& input);
    ZQRC setLargeDRSchemaName(const ZQSTRING& input);
    ZQRC setLargeDRTableName(const ZQSTRING& input);
    ZQRC setNativeDataType(const ZQSTRING& iNativeDT);
    ZQRC setODBCDataType(const ZQSTRING& inputODBC);
    ZQRC setColType(const ZQSTRING& inputColType);
    ZQRC setElmntName(const ZQSTRING& iElmntName);
    ZQRC setTransName(const ZQSTRING& iName);
    ZQRC setScale(std::int32_t iscale);
    ZQRC setPrecDigits(std::int32_t iprecDigits);
    ZQRC setColLength(std::int32_t icolLength);
    ZQRC setIsText(std::int32_t iIsText);
    ZQRC setIsNull(std::int32_t iIsNull);
    ZQRC setOffset(std::int32_t ioffset);
    ZQRC setSegLevel(std::int32_t isegLevel);
    ZQRC setUomType(std::int32_t iUomType);
    ZQRC setUomValue(std::int32_t iUomValue);
    ZQRC setSeqNo(std::int32_t iSeqNo);
    ZQRC setOrdinalNo(std::int32_t input);
    ZQRC setIsEditionCol(std::int32_t iEdCol);

    // --- getters -----------------------------------------------------------------------
    ZQSTRING getName() const { return row.largeName; }
    ZQSTRING getBusinessName() const { return name; }
    ZQSTRING getIRName() const { return row.IRName; }
    // "schema.table", or the table alone when the schema is empty.
    ZQSTRING getDRName() const;
    ZQSTRING getDRSchemaName() const { return row.largeDRSchemaName; }
    ZQSTRING getDRTableName() const { return row.largeDRTableName; }
    ZQSTRING getNativeDataType() const { return row.nativeDataType; }
    ZQSTRING getODBCDataType() const { return row.ODBCDataType; }
    ZQSTRING getColType() const { return row.colType; }
    ZQSTRING getTransName() const { return row.transName; }
    ZQSTRING getElmntName() const { return row.elmntName; }
    std::int32_t getScale() const { return row.scale; }
    std::int32_t getPrecDigits() const { return row.precDigits; }
    std::int32_t getColLength() const { return row.colLength; }
    std::int32_t getIsText() const { return row.isText; }
    std::int32_t getIsNull() const { return row.isNull; }
    std::int32_t getOffset() const { return row.offset; }
    std::int32_t getSegLevel() const { return row.segLevel; }
    std::int32_t getUomType() const { return row.uomType; }
    std::int32_t getUomValue() const { return row.uomValue; }
    std::int32_t getSeqNo() const { return row.seqNo; }
    std::int32_t getOrdinalNo() const { return row.ordinalNo; }
    std::int32_t getIsEditionCol() const { return row.isEditionCol; }
    // Stored by create or loaded from a row; the changed mark of the setters.
    int isStored() const { return stored; }
    int isChanged() const { return changed; }
    // A column whose row a table's bulk insert wrote under newId: stored as
    // create leaves a column.
    void markCreated(const DIRId& newId) {
        id = newId;
        state = Inserted;
        stored = 1;
        changed = 0;
    }
    // Columns sort by their sequence number.
    bool operator<(const Attribute& other) const { return row.seqNo < other.row.seqNo; }

    // --- related objects (Attribute.cpp); null and 3104 while not stored -------------
    RelationCollection<Map>* getMapInputList(ZQRC& rc);
    RelationCollection<Map>* getMapOutputList(ZQRC& rc);
    // The key pairs that take the column as their primary-key column.
    RelationCollection<KeyMap>* getPrimaryKeyMapList() { return &*primaryKeyMapRel; }
    // The first related object, read afresh; null with success when none.
    DataResource* getDataResource(ZQRC& rc);
    Map* getMapOutput(ZQRC& rc);
    // The first link whose first (second) column this is; a column of
    // several links yields only the first of them.
    AttributeLink* getAttributeLink1(ZQRC& rc);
    AttributeLink* getAttributeLink2(ZQRC& rc);

    // --- storing (attributestore.cpp) ----------------------------------------------------
    // A new row for a column of a table whose source or target has that kind
    // and sub-kind (the real sub-kind for a web-traffic one). isWarehouse
    // turns on the target's column-name limit; isNew 0 stores it under its
    // own id; byPassODBC 1 derives the native type from the ODBC type, 0 the
    // other way. Names are upper-cased for kinds that ignore case.
    ZQRC create(const dbaseType& IR_dtype, const sdbType& IR_subtype, int isWarehouse, int isNew,
                int byPassODBC);

    // --- loading (attributeload.cpp) ----------------------------------------------------
    // The column of the owner's table "schema.table" (a flat file's name
    // whole) by name, the owner's case rule applied; 3142 when none.
    ZQRC retrieve(const ZQSTRING& input_IRname, const ZQSTRING& input_DRname,
                  const ZQSTRING& input_attrname);
    ZQRC retrieveId(DIRId& ID);

    // --- listings (attributelists.cpp) ---------------------------------------------------
    // The table's columns in seqNo order, the first loaded here; 3104 without
    // a table, 3142 when it has none. listNext loads the next row of this
    // listing or of listFirstDRODBC / listFirstDRNoMap; 3142 ends it.
    ZQRC listFirstDR(DataResource* assocDR);
    ZQRC listNext();
    // The same under the metadata lock.
    ZQRC sync_listFirstDR(DataResource* assocDR);
    ZQRC sync_listNext();

    // --- map order (attributemaporder.cpp) -------------------------------------------------
    // The input columns of the step's maps of type 'Attribute' (of one
    // correlation's maps), or the output columns of all its maps (whose own
    // seqno lies in (begSeqNo, endSeqNo]), by the map's sequence number; a
    // map with two input columns gives two rows. 3104 without a step.
    ZQRC listFirstInputMapSeqOrder(BusinessView* assocBV);
    ZQRC listFirstInputMapSeqOrder(BusinessView* assocBV, DIRId correlationId);
    ZQRC listFirstOutputMapSeqOrder(BusinessView* assocBV);
    ZQRC listFirstOutputMapSeqOrder(BusinessView* assocBV, std::uint32_t begSeqNo,
                                    std::uint32_t endSeqNo);
    ZQRC listNextMapSeqOrder();
    // The table's columns whose ODBC type is compatible with ODBCtype, by
    // name; the table's columns that no map of the step writes, by seqNo.
    // Both continue with listNext.
    ZQRC listFirstDRODBC(DataResource* assocDR, const ZQSTRING& ODBCtype);
    ZQRC listFirstDRNoMap(DataResource* assocDR, BusinessView* assocBV);

    // --- search (attributefind.cpp) -------------------------------------------------------
    // The columns that the conditions select (joined by AND when
    // AndSeparator is non-zero, else OR; caseSensitive has no effect; no
    // conditions: every column of the scope), one row per column and owner,
    // by column id and then owner id; the first is loaded here. The owner
    // object walks the same pairs, so that after every call it holds the
    // owner of the column loaded: the source or target, the process or the
    // star schema. The scope: one source (target, process, star schema),
    // the processes of a subject, or, when the restricting object is null,
    // every one; the table-kind flags keep views, files (tables of flat-file
    // sources and targets) and ordinary tables (all or none set: every
    // table); a star schema's tables are taken whatever their kind.
    // listFirstByFindInfo searches every column of a table (viewFlag: of
    // views only, else fileFlag: of files only). A restricting object that
    // is not stored gives 3104 before any statement runs; no column 3142
    // (from the owner for listFirstByFindInfo and the four-argument star
    // schema search); a refused condition the builder's code.
    ZQRC listFirstByFindInfo(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                             InformationResource& assocIR, int viewFlag, int fileFlag);
    ZQRC listFirstByFindInfoSIR(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                InformationResource& assocIR, InformationResource* iSIR, int viewFlag,
                                int fileFlag, int tableFlag);
    ZQRC listFirstByFindInfoTIR(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                InformationResource& assocIR, InformationResource* iTIR, int fileFlag,
                                int tableFlag);
    ZQRC listFirstByFindInfoProcess(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                    Process& assocPR, Process* iprocess, int viewFlag, int fileFlag,
                                    int tableFlag);
    ZQRC listFirstByFindInfoSubject(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                    Process& assocPR, Subject* isub, int viewFlag, int fileFlag, int tableFlag);
    ZQRC listFirstByFindInfoStarSchema(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                       StarSchema& assocSTAR);
    ZQRC listFirstByFindInfoStarSchema(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                       StarSchema& assocSTAR, StarSchema* iStar);
    // The shorter forms take ordinary tables (and, for targets, files) too.
    ZQRC listFirstByFindInfoSIR(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                InformationResource& assocIR, InformationResource* iSIR, int viewFlag,
                                int fileFlag);
    ZQRC listFirstByFindInfoTIR(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                InformationResource& assocIR, InformationResource* iTIR);
    ZQRC listFirstByFindInfoProcess(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                    Process& assocPR, Process* iprocess, int viewFlag, int fileFlag);
    ZQRC listFirstByFindInfoSubject(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                    Process& assocPR, Subject* isub, int viewFlag, int fileFlag);
    // The next column, and the owner object advanced beside it when it holds
    // a row; then the owner's result. 3116 without a listing, 3142 at its end.
    ZQRC listNextByFindInfo(InformationResource& assocIR);
    ZQRC listNextByFindInfoRetProcess(Process& assocPR);
    ZQRC listNextByFindInfoRetSTAR(StarSchema& assocSTAR);

    // --- types (attributetypes.cpp) -----------------------------------------------------
    // The ODBC SQL type code of an ODBC type name (CHAR, VARCHAR and LONG
    // VARCHAR are binary unless isTextValue is 1); 0 for an unknown name.
    static long convertToSQLSym(const ZQSTRING& ODBCDataType, int isTextValue);
    // The name of a code and its text flag; empty (flag untouched) for an
    // unknown code.
    static ZQSTRING convertFromSQLSym(long SQLSYMType, int& isTextValue);
    // 0 for every name.
    static long convertToCSym(const ZQSTRING& ODBCSQLSymType);
    // The default literal of a type; empty for types without one.
    static ZQSTRING getLiteralValue(const ZQSTRING& ODBCDataType);
    // The column's definition in CREATE TABLE (alterTable 0) or after ALTER
    // TABLE ... ADD (1), for the target's own database. Empty when the
    // column name is no name a statement can take, or when a large-object
    // column's table or its source or target cannot be read.
    ZQSTRING getCreateTableExpression(int alterTable);
    // The native type for an ODBC type in the sub-kind (empty when none);
    // the changed mark stays.
    ZQRC setNativeDataTypeViaODBC(const ZQSTRING& ODBCDataType, const sdbType& IR_type,
                                  long inputODBCLen, int inputODBCisText);
    // The sub-kind's native types one by one; empty after the last.
    ZQSTRING listFirstNativeType(sdbType nativeDataBase);
    ZQSTRING listNextNativeType(sdbType nativeDataBase);
    // The type of a date token's value; 3104 for a value above 18.
    ZQRC setTypeForToken(bvenum::TOKENS tokenType);
    // Whether ODBCcompare may take ODBCsrc's values (ordered pairs).
    int isCompatible(const ZQSTRING& ODBCsrc, const ZQSTRING& ODBCcompare);
    // Checks nothing.
    ZQRC validate(const Attribute* attr);
    // The 3115 record for a column without an ODBC type (not raised).
    ZQRC getErrorMessage(const ZQSTRING& colName);

    // --- type information (attributetypeinfo.cpp) ---------------------------------------
    // The input columns of the step's 'Attribute' maps in the order of their
    // output columns' seqNo: name, source or target, "schema.table", the
    // source or target's kind and the map's correlation name. A NULL column
    // leaves its argument as it was. 3142 at the end.
    ZQRC listFirstAttributeTypeInfo(ZQSTRING& attrName, ZQSTRING& IRName, ZQSTRING& DRName,
                                    dbaseType& irdbtype, ZQSTRING& iAttrCrelName,
                                    BusinessView* assocBV);
    ZQRC listNextAttributeTypeInfo(ZQSTRING& attrName, ZQSTRING& IRName, ZQSTRING& DRName,
                                   dbaseType& irdbtype, ZQSTRING& iAttrCrelName,
                                   BusinessView* assocBV);

    // --- use (attributeinuse.cpp) -----------------------------------------------------------
    // Success when the column may be removed, else the first reason: read
    // by a map (3156; with byPassInUse, maps of step bvID pass), first or
    // second column of a condition (3157, 3158), primary-key or foreign-key
    // column of a key pair (3169, 3170; passed with byPassInUse). A failed
    // read is returned as it comes. 3104 when not stored.
    ZQRC isInUse(DIRId& bvID, int byPassInUse);
    ZQRC isInUse(int byPassInUse);
    // Whether steps use the column by relation (maps, conditions, foreign
    // keys referring to it: 3172), name it in their texts (condition and
    // map expressions, hand-written SELECT of steps reading its table:
    // 3173), or both (3174). The steps' names are kept in the two lists.
    ZQRC isInUseTargetList();
    const std::vector<ZQSTRING>& getStepsByRelation() const { return stepsByRelation; }
    const std::vector<ZQSTRING>& getStepsByName() const { return stepsByName; }
    // 3156 at the first map reading the column whose first-column flag
    // word shares a bit with attrFlags.
    ZQRC isInUseReplication(std::uint32_t attrFlags);

    // --- update, copy and removal (attributeremove.cpp) ---------------------------------------
    // Writes the stored column back (types derived again from the native
    // type of its source's sub-kind); 3104 when not stored, 3118 for "&"
    // in the name, 3119 when another writer came first. A column without a
    // table or source is success with the comment "Attribute::update" and
    // writes nothing.
    ZQRC update();
    // This object becomes a copy of src's stored fields (same id, so update
    // writes src's row), its own relations kept; 3165 without src.
    ZQRC copy(Attribute* src);
    // Deletes the column's row and long description and records the
    // removal in the catalog history; with destroyRel only a column in use
    // by nothing (isInUse(0)), and then also the maps that write it, its
    // relation rows, and one off its table's ALTER sequence number. A
    // column without a table is removed without a history row.
    static ZQRC destroyID(DIRId& ID, int destroyRel);
    // The catalog-history row of the removed column theAttr of its table
    // theDR (ID is not used); nothing is written without a table or its
    // source, nor where the catalog-history table is missing.
    ZQRC bxwInsert(DIRId& ID, Attribute* theAttr, DataResource* theDR);

protected:
    // attributefindinfo.cpp: the column form of the find builder
    // (findcondition.h), class "Attribute", failures as "QMDPATTR".
    // The conditions as " where " and their terms, the column names as
    // "a." and the name when qualify is non-zero; the empty text with the
    // failure in rc when one is refused.
    static ZQSTRING buildFindInfoBase(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int caseSensitive,
                                      ZQRC& rc, int qualify);
    // The text with every quote that is not one of a pair doubled.
    static ZQSTRING getNameSingleQ(const ZQSTRING& text);
    // An IN list ('a', 'b') or a range ('a' and 'b') of a text column
    // appended to whereClause.
    static ZQRC buildWhereIn(ZQSTRING& newCompValue, ZQSTRING& KVTColumn, ZQSTRING& OperEx,
                             ZQSTRING& whereClause);
    static ZQRC buildWhereBetween(ZQSTRING& newCompValue, ZQSTRING& KVTColumn, ZQSTRING& OperEx,
                                  ZQSTRING& whereClause);

private:
    struct FindRequest;  // attributefind.cpp
    // Opens the column search the request describes and, beside it, the
    // owner listing over the same condition; loads the first column.
    ZQRC openFind(const FindRequest& request);
    // The next column of a search; then the owner advanced when it holds a
    // row (ownerLoaded), with its result.
    template <typename Owner>
    ZQRC nextFound(Owner& owner, bool ownerLoaded, ZQRC (Owner::*advance)());

    // attributeremove.cpp
    // One off the table's stored last column sequence number for ALTER.
    ZQRC updateDRLastColSeqNoAlter(DataResource* dr);

    // Attribute.cpp
    // afterListing: a next row's collections, whose map-output relation is
    // single-target.
    void buildCollections(bool afterListing);
    void dropCollections();
    // A next row of a listing: long description and related objects read again.
    void resetForNextRow();
    // The owner's source or target of the stored column; null (rc says why,
    // success when a link is missing) when it cannot be reached.
    InformationResource* owningResource(ZQRC& rc);

    // attributestore.cpp
    ZQRC verify_attributes();
    ZQRC verify_name(const dbaseType& IR_type);
    // One type from the other for the sub-kind; 3115 (with method) when
    // there is no ODBC type.
    ZQRC deriveTypes(const sdbType& IR_subtype, int byPassODBC, const char* method);
    // The stored row's 22 columns, written through the insert list.
    ZQRC writeRow(int isNew, const char* method, bool asUpdate);

    // attributeload.cpp
    ZQRC addAAttributesSelect(DIRSelect& sparm, AKVT2Cols_t& AKVT2Cols);
    // The fetched row's 22 columns into the object; NULL as a new column has it.
    void populateProxy(AKVT2Cols_t& AKVT2_data);
    // The common columns too, for the listings that select them themselves.
    void populateWithCommon(AKVT2Cols_t& AKVT2_data);

    // attributelists.cpp
    // A listing's row buffer, kept for the next one.
    void startListing();
    void closeListing();
    // The first row of an opened listing: loaded, or the end with 3142.
    ZQRC firstListed(const char* method, const ZQSTRING& endToken);
    // The next row of the open listing, into the object.
    int fetchListed(ZQRC& rc);
    // A next call of any listing once its checks passed: the related objects
    // start afresh, then the next row, or the end (3142 with endMethod).
    ZQRC nextListed(const char* endMethod);
    // The select of listFirstDR, listFirstDRODBC and listFirstDRNoMap: the
    // table's owner, schema and name as parameters 1 to 3, extra after them.
    ZQRC openTableListing(DataResource* assocDR, const ZQSTRING& where, std::span<const ZQSTRING> extra,
                          const char* method);

    // attributemaporder.cpp
    // Opens a map-order listing: the row buffer's slots selected from the
    // column (alias) and the map, where as the condition, the parameters
    // (ids, then the range when given); loads the first row.
    ZQRC openMapOrder(const char* alias, const ZQSTRING& where, std::vector<qmd::ListParameter> parameters,
                      const char* method, const ZQSTRING& endToken);

    // attributetypeinfo.cpp
    ZQRC typeInfoRow(ZQSTRING& attrName, ZQSTRING& IRName, ZQSTRING& DRName, dbaseType& irdbtype,
                     ZQSTRING& iAttrCrelName);
    void closeTypeInfo();

    AttributeRecord row;  // the stored fields
    int stored = 0;
    int changed = 0;

    // The open listing (any of them) and its row buffer, which its
    // statement binds: the listing is declared after it, so that it goes
    // first. The map-order listings run a statement of their own, the
    // others a select of the column table.
    std::unique_ptr<AKVT2Cols_t> listCols;
    qmd::ListCursor listing;
    // The type-information listing, apart from the others.
    std::unique_ptr<TypeInfoCols> typeInfoCols;
    qmd::ListCursor typeInfo;
    convrIterator nativeTypePosition;

    // In place, no heap block each: a table's columns are made by the
    // thousand. Always present outside buildCollections.
    std::optional<RelationCollection<Map>> mapInputList;
    std::optional<RelationCollection<DataResource>> dataResourceRel;
    std::optional<RelationCollection<Map>> mapOutputList;
    std::optional<RelationCollection<AttributeLink>> attributeLink1Rel;
    std::optional<RelationCollection<AttributeLink>> attributeLink2Rel;
    std::optional<RelationCollection<KeyMap>> primaryKeyMapRel;
    std::optional<RelationCollection<KeyMap>> foreignKeyMapRel;

    // The steps that isInUseTargetList found, by relation and by name.
    std::vector<ZQSTRING> stepsByRelation;
    std::vector<ZQSTRING> stepsByName;
};
