#include "exportforeignkeys.h"

#include <vector>

#include "DataResource.h"
#include "ForeignKey.h"
#include "PrimaryKey.h"
#include "Tag_ExpList.h"
#include "exportcolumns.h"
#include "exportparms.h"
#include "exporttables.h"
#include "tagframes.h"

namespace {

constexpr int kTable = DIRBase::DataResourceType, kPrimaryKey = DIRBase::PrimaryKeyType,
              kForeignKey = DIRBase::ForeignKeyType;

// What the foreign key refers to: its primary key's table, or null with a
// warning when the primary key or its table is not in the control database.
DataResource* referencedTable(Tag_File& file, ForeignKey& key, PrimaryKey*& primaryKey) {
    ZQRC rc;
    primaryKey = key.getPrimaryKey(rc);
    throwUnlessEnd(rc);
    if (primaryKey == nullptr) {
        export_warning(file, "skipping the " + describe(key, key.getName()) + ": its primary key is not in the control database");
        return nullptr;
    }
    DataResource* table = primaryKey->getDataResourceList()->getFirst(rc);
    throwUnlessEnd(rc);
    if (table == nullptr)
        export_warning(file, "skipping the " + describe(key, key.getName()) + ": the table of its primary key " +
                                 primaryKey->getName() + " is not in the control database");
    return table;
}

// The names under which a listed table is looked up, in order.
std::vector<ZQSTRING> nameForms(const ZQSTRING& owner, const ZQSTRING& table) {
    const ZQSTRING quoted = "\"" + table + "\"";
    if (owner.empty()) return {table, quoted};
    const ZQSTRING quotedOwner = "\"" + owner + "\"";
    return {owner + "." + table, owner + "." + quoted, quotedOwner + "." + table, quotedOwner + "." + quoted};
}

// The listed table found again, under the first name form that finds it.
void findAgain(DataResource& table, const Euit_ParmList& keys) {
    const ZQSTRING source = key_text(keys, "DBNAME");
    ZQRC rc;
    for (const ZQSTRING& name : nameForms(key_text(keys, "OWNER"), key_text(keys, "TABLES"))) {
        rc = table.retrieve(source, name);
        if (!DIRBase::isNotFound(rc)) break;
    }
    throwIfFailed(rc);
}

}  // namespace

ZQRC export_ForeignKey(Tag_File& file, ForeignKey& key, const Euit_ParmList& tableKeys) {
    if (Tag_ExpList::getList().qmdInList(&key) != 0) return ZQRC();
    PrimaryKey* primaryKey = nullptr;
    DataResource* parent = referencedTable(file, key, primaryKey);
    if (parent == nullptr) return ZQRC();
    Euit_ParmList keyKeys;
    (void)Tag_ExpList::getList().addElem(&key, keyKeys);
    throwIfFailed(export_DataRes(file, *parent));
    export_key_object(file, key);
    Euit_ParmList primaryKeys;
    Tag_ExpList::getKeys(primaryKey, primaryKeys);
    export_relation(file, kForeignKey, keyKeys, kPrimaryKey, primaryKeys, false);
    export_key_maps(file, key, keyKeys);
    export_relation(file, kTable, tableKeys, kForeignKey, keyKeys, true);
    file.write_chkpid();
    return ZQRC();
}

ZQRC export_foreign_keys(Tag_File& file) {
    Euit_ParmList tableKeys;
    for (int idx = 0;;) {
        Tag_ExpList::getList().getNextDR(idx, tableKeys);
        if (idx == -1) return ZQRC();
        DataResource table;
        findAgain(table, tableKeys);
        walk_related(file, *table.getForeignKeyList(), {kTable, table.getName()},
                     [&](ForeignKey& key) { throwIfFailed(export_ForeignKey(file, key, tableKeys)); });
    }
}
