#include "tablerules.h"

#include <functional>

#include "Attribute.h"
#include "DataResource.h"
#include "Euit_List.h"
#include "ForeignKey.h"
#include "KeyMap.h"
#include "PrimaryKey.h"
#include "ZQ_Obj.h"
#include "qmdfailure.h"
#include "parmtable.h"
#include "rulefailures.h"
#include "tagcodes.h"
#include "sidevalues.h"

namespace {

using DR = DataResource;

ZQRC setPersistence(DR& t, const TagValue& v) {
    const ZQSTRING value = valueText(v);
    if (value == ZQSTRING("Y")) t.makePersistent();
    if (value == ZQSTRING("N")) t.makeTransient();
    return ZQRC();
}

// A CREATE statement of the file's replaces the generated one.
ZQRC setOwnCreateStatement(DR& t, const TagValue& v) {
    (void)t.setAutoGenCreateStmt(0);
    t.setCreateStmt(valueText(v));
    return ZQRC();
}

// The rows from "OWNER" to "FILERCNT": the first equal name applies.
// "SAPPARML" and "SAPPARM" need the import object and are taken apart.
constexpr ParmRow<DR> kTableParms[] = {
    textRow<&DR::setSchemaName>("OWNER", ValueForm::Text),
    textRow<&DR::setTableName>("TABLES", ValueForm::LongText),
    shortDescriptionRow<DR>(),
    longDescriptionRow<DR>(),
    textRow<&DR::setIRName>("DBNAME", ValueForm::LongText, true),
    flagRow<&DR::setBinaryFlag>("TBLISBIN"),
    textRow<&DR::setTableSpace>("TBLNAMSP", ValueForm::Raw),
    textRow<&DR::setTableIndex>("TBLINDEX", ValueForm::Raw),
    numberRow<&DR::setFileType>("TBLFTYPE"),
    flagRow<&DR::setFirstLineNames>("TBLL1NAM"),
    textRow<&DR::setCharDelm>("CHARDELM", ValueForm::Raw, true),
    numberRow<&DR::setTypeOfCreation>("CREATYPE", ValueForm::Number, true),
    flagRow<&DR::setViewFlag>("TABLVIEW"),
    flagRow<&DR::setAliasFlag>("TABALIAS"),
    {.name = "RZTDRATN", .form = ValueForm::Raw, .apply = setPersistence},
    numberRow<&DR::setMaxEditions>("RZTMAXED"),
    flagRow<&DR::setAutoGenCreateStmt>("RZTCREGN", true),
    {.name = "RZTCRERU", .form = ValueForm::Text, .apply = setOwnCreateStatement, .onlyWhenGiven = true},
    flagRow<&DR::setCreateTarTab>("RZTCRTAR", true),
    flagRow<&DR::setGrantToPublic>("RZTGRANT", true),
    flagRow<&DR::setDimensionTableFlag>("IDSDIM", true),
    flagRow<&DR::setFactTableFlag>("IDSFACT", true),
    textRow<&DR::setCDTableSchema>("CDSCHEMA", ValueForm::Raw),
    textRow<&DR::setCDTableName>("CDTABNAM", ValueForm::Raw),
    textRow<&DR::setBeforeImgPrefix>("BEFORIMG", ValueForm::Raw),
    flagRow<&DR::setReplFlag>("IDSREPL", true),
    textRow<&DR::setTableIndex>("NAMINDEX", ValueForm::Raw),
    textRow<&DR::setDbNameWGX>("DBNAMWGX", ValueForm::Raw),
    textRow<&DR::setBusinessName>("BUSNAME", ValueForm::Raw, true),
    flagRow<&DR::setInPartTbsp>("PARTTBSP", true),
    flagRow<&DR::setCreatePrimaryKeyFlag>("CRTPKFLG"),
    flagRow<&DR::setCreateIndexFlag>("CRTIDXFL"),
    textRow<&DR::setPKeyIndexName>("KEYIDXNM", ValueForm::Raw),
    textRow<&DR::setPKeyIndexOwner>("KEYIDXOW", ValueForm::Raw),
    textRow<&DR::setCaptureSchema>("CAPSCHEM", ValueForm::Raw),
    textRow<&DR::setArchLevel>("ARCHLVL", ValueForm::Raw),
    textRow<&DR::setDecimalSymbol>("DECSYMBL", ValueForm::Raw, true),
    {.name = "FILERCNT",
     .form = ValueForm::Number,
     .apply = [](DR& t, const TagValue& v) { return t.setFileRowCount(static_cast<std::int32_t>(valueNumber(v))); },
     .onlyWhenGiven = true},
};

// Tested after the chain, each by itself; their results are dropped.
constexpr ParmRow<DR> kWebParms[] = {
    flagRow<&DR::setDataImportFlag>("WEBIMPFL", true),
    numberRow<&DR::setDataImportId>("WEBIMPID", ValueForm::Number, true),
    numberRow<&DR::setSiteId>("WEBSITE", ValueForm::Number, true),
};

// "SAPPARM": the block from the side file its value names, when
// "SAPPARML" announced a length above 0.
void readSapBlock(const ZQ_Obj& import_obj, DR& table, const Euit_Parm& parm) {
    const std::optional<std::vector<std::byte>> block = readSideValue(import_obj, parm, "DataResource_set");
    if (block) throwIfFailed(table.setSAPParam(static_cast<long>(block->size()), block->data()));
}

using A = Attribute;

constexpr ParmRow<A> kColumnParms[] = {
    nameRow<A>(),
    textRow<&A::setIRName>("DBNAME", ValueForm::LongText),
    textRow<&A::setODBCDataType>("DATATYPE", ValueForm::Raw),
    numberRow<&A::setPrecDigits>("LENGTH"),
    numberRow<&A::setScale>("SCALE"),
    numberRow<&A::setSeqNo>("POSNO"),
    numberRow<&A::setIsNull>("NULLS", ValueForm::Flag),
    numberRow<&A::setIsText>("ISTEXT", ValueForm::Flag),
    shortDescriptionRow<A>(),
    longDescriptionRow<A>(),
    textRow<&A::setNativeDataType>("NATIVEDT", ValueForm::Text),
    numberRow<&A::setOffset>("OFFSET"),
    numberRow<&A::setOrdinalNo>("ORDINAL"),
    textRow<&A::setColType>("COLTYPE", ValueForm::Raw),
    numberRow<&A::setIsEditionCol>("EDTNCOL", ValueForm::Flag),
};

void relateColumn(DR& table, ZQ_Obj& target) {
    auto& column = static_cast<Attribute&>(*target.this_obj);
    switch (target.indexState) {
        case Euit_List::New: throwIfFailed(table.createAttribute(&column, 0)); break;
        case Euit_List::Existing: throwIfFailed(column.update()); break;
        default: break;  // stored already
    }
}

// 13702: the table has a key that the imported one does not match.
[[noreturn]] void keyConflict() {
    throw tagFailure(tagcode::kKeyConflict, tagcode::kObjModule, "DataResource_addRel");
}

// The key maps that the key's relations collected.
ZQLIST<KeyMap*> keyMapsOf(const ZQ_Obj& key) {
    ZQLIST<KeyMap*> maps;
    if (key.getKeyMapList() != nullptr)
        for (DIRBase* map : *key.getKeyMapList()) maps.append(static_cast<KeyMap*>(map));
    return maps;
}

// The key maps that an import stored for a key it does not create.
void dropKeyMaps(const ZQLIST<KeyMap*>& maps) {
    for (std::size_t i = 0; i < maps.entries(); ++i) {
        DIRId id = maps.at(i)->getDIRId();
        (void)KeyMap::destroyId(id, 1);
    }
}

// The comparison's answer; a failure other than a listing's end is thrown.
template <class K>
bool sameKeyMaps(K& key, ZQLIST<KeyMap*>& maps) {
    ZQRC rc;
    const int equal = key.compareKeyMaps(&maps, rc);
    throwUnlessEnd(rc);
    return equal != 0;
}

// Creates the key on the table (create), then inserts its key maps; the
// creation's failure is reported, not the insertions' that follow from it.
template <class K>
void createWithKeyMaps(K& key, const ZQLIST<KeyMap*>& maps, const std::function<ZQRC()>& create) {
    throwIfFailed(create());
    for (std::size_t i = 0; i < maps.entries(); ++i) throwIfFailed(key.insertKeyMap(maps.at(i)));
}

// A table has one primary key: an equal one is kept, another refused.
void relatePrimaryKey(DR& table, ZQ_Obj& target) {
    auto& key = static_cast<PrimaryKey&>(*target.this_obj);
    ZQLIST<KeyMap*> maps = keyMapsOf(target);
    ZQRC rc;
    PrimaryKey* existing = table.getPrimaryKey(rc);
    if (existing == nullptr || rc != 0)
        return createWithKeyMaps(key, maps, [&] { return table.createPrimaryKey(&key); });
    if (maps.isEmpty()) keyConflict();
    const bool equal = sameKeyMaps(*existing, maps);
    dropKeyMaps(maps);
    if (!equal) keyConflict();
}

// 3106: the operation of the class was given no object where it needs one.
[[noreturn]] void noObject(const char* className, const char* operation) {
    throw qmd::failure(qmd::kNullObject, tagcode::kObjModule, "DataResource_addRel", {className, operation});
}

// The table of a primary key; a failed read is thrown.
DataResource* tableOf(PrimaryKey& key) {
    ZQRC rc;
    DataResource* table = key.getDataResourceList()->getFirst(rc);
    throwUnlessEnd(rc);
    if (table == nullptr) noObject("PrimaryKey", "getDataResource");
    return table;
}

// The stored primary key of the table that the key maps' primary-key
// columns belong to, or null.
PrimaryKey* primaryKeyOfMapColumns(const ZQLIST<KeyMap*>& maps) {
    for (std::size_t i = 0; i < maps.entries(); ++i) {
        ZQRC rc;
        Attribute* column = maps.at(i)->getPrimaryKeyAttribute(rc);
        throwUnlessEnd(rc);
        DataResource* table = column == nullptr ? nullptr : column->getDataResource(rc);
        throwUnlessEnd(rc);
        PrimaryKey* key = table == nullptr ? nullptr : table->getPrimaryKey(rc);
        throwUnlessEnd(rc);
        if (key != nullptr && key->isStored() != 0) return key;
    }
    return nullptr;
}

// The primary key that a foreign key refers to. The file names it by the
// id it had where it was exported, which only this run's index knows: a
// run restarted after the checkpoint that committed the primary key meets
// that id unknown, and finds the key through its table instead, the table
// of the primary-key columns of the foreign key's own key maps.
PrimaryKey& parentKeyOf(const ZQ_Obj& target, const ZQLIST<KeyMap*>& maps) {
    auto* related = static_cast<PrimaryKey*>(target.related);
    if (related != nullptr && related->isStored() != 0) return *related;
    PrimaryKey* found = primaryKeyOfMapColumns(maps);
    if (found == nullptr) noObject("ForeignKey", "createForeignKey");
    return *found;
}

// True when one of the table's foreign keys refers to the parent table.
bool hasForeignKeyTo(DR& table, const DIRId& parent) {
    ZQRC rc;
    RelationCollection<ForeignKey>* keys = table.getForeignKeyList();
    for (ForeignKey* fk = keys->getFirst(rc); fk != nullptr; fk = keys->getNext(rc)) {
        PrimaryKey* referred = fk->getPrimaryKey(rc);
        throwUnlessEnd(rc);
        if (referred != nullptr && tableOf(*referred)->getDIRId() == parent) return true;
    }
    throwUnlessEnd(rc);
    return false;
}

// The foreign key of the table whose key maps equal maps, or null.
ForeignKey* equalForeignKey(DR& table, ZQLIST<KeyMap*>& maps) {
    ZQRC rc;
    RelationCollection<ForeignKey>* keys = table.getForeignKeyList();
    for (ForeignKey* fk = keys->getFirst(rc); fk != nullptr; fk = keys->getNext(rc))
        if (sameKeyMaps(*fk, maps)) return fk;
    throwUnlessEnd(rc);
    return nullptr;
}

// A second foreign key to the same parent table needs key maps; one equal
// to an existing key's is not created again.
void relateForeignKey(DR& table, ZQ_Obj& target) {
    auto& key = static_cast<ForeignKey&>(*target.this_obj);
    ZQLIST<KeyMap*> maps = keyMapsOf(target);
    PrimaryKey* parentKey = &parentKeyOf(target, maps);
    if (hasForeignKeyTo(table, tableOf(*parentKey)->getDIRId())) {
        if (maps.isEmpty()) keyConflict();
        if (equalForeignKey(table, maps) != nullptr) return dropKeyMaps(maps);
    }
    createWithKeyMaps(key, maps, [&] { return table.createForeignKey(&key, parentKey); });
}

}  // namespace

void DataResource_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    auto& table = static_cast<DR&>(*this_obj);
    const ZQSTRING& name = curr_parm.name();
    if (name == ZQSTRING("SAPPARML")) return keepSideLength(*import_obj, curr_parm);
    if (name == ZQSTRING("SAPPARM")) return readSapBlock(*import_obj, table, curr_parm);
    applyParm<DR>(kTableParms, table, curr_parm);
    applyParm<DR>(kWebParms, table, curr_parm);
}

void DataResource_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    const int stateBefore = target->indexState;
    auto& table = static_cast<DR&>(*this_obj);
    switch (target->objType) {
        case DIRBase::AttributeType: relateColumn(table, *target); break;
        case DIRBase::PrimaryKeyType: relatePrimaryKey(table, *target); break;
        case DIRBase::ForeignKeyType: relateForeignKey(table, *target); break;
        default: unhandledTarget("DataResource_addRel", DIRBase::DataResourceType, target->objType);
    }
    if (stateBefore == Euit_List::New) Euit_List::instance().setCreatedFlag(target->objType, target->keyList);
}

void Attribute_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<A>(kColumnParms, *this_obj, curr_parm);
}
