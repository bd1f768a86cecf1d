// A key's pairs all at once: stored with multi-row inserts, or removed with
// set DELETEs, each as one unit inside the caller's unit of work.
#include <cstring>
#include <vector>

#include "KeyMap.h"
#include "Savepoint.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "keymodule.h"
#include "loggedonuser.h"
#include "multirowinsert.h"
#include "objectids.h"
#include "qmdfailure.h"
#include "relationrows.h"
#include "RelationCollectionBase.h"

namespace {

constexpr unsigned kPairColumns = 6;
constexpr SQLULEN kUpdatedByLength = 128;

std::size_t sizeOf(const ZQLIST<DIRId>* list) { return list ? list->entries() : 0; }

// The pairs' ids as rows of the relation, each pair the source of one row
// whose target is the list's entry of the same position.
std::vector<RELACols_t> relationRows(const char* relation, const std::vector<DIRId>& pairs,
                                     const auto& targetOf) {
    std::vector<RELACols_t> rows;
    rows.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) rows.emplace_back(relation, pairs[i], targetOf(i));
    return rows;
}

// Runs sql with the id as parameter 1; no row changed is success.
ZQRC deleteBy(ZQOdbcConnect& c, const ZQSTRING& sql, const DIRId& id) {
    qmd::Statement statement(c);
    ZQRC rc = statement.prepare(sql);
    if (rc == 0) rc = qmd::bindChars(statement, 1, id.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.executeIgnoreNDF();
    return rc;
}

}  // namespace

ZQRC KeyMap::BindParameter(ZQOdbcCursor& cursor, const ZQSTRING& updateId, KeyMap* inputAttr,
                           const char* newid, unsigned bindNum, MULTCols_t& MultiColsp,
                           SQL_TIMESTAMP_STRUCT& updateTsStruct) {
    MULTCols_t& m = MultiColsp;
    std::memcpy(m.id, newid, sizeof m.id);
    m.updatedBy = WideParameter(updateId);
    m.name = WideParameter(inputAttr->name);
    m.shortDescription = WideParameter(inputAttr->shortDescription);
    m.orderNo = inputAttr->orderNo;
    ZQRC rc = qmd::bindChars(cursor, bindNum + 1, m.id, DIRId::kLength);
    if (rc == 0) rc = m.updatedBy.bind(cursor, bindNum + 2, SQL_CHAR, kUpdatedByLength);
    if (rc == 0)
        rc = cursor.bindParameter(bindNum + 3, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                  SQL_TYPE_TIMESTAMP, 19, 0, &updateTsStruct, 0, nullptr);
    if (rc == 0) rc = m.name.bind(cursor, bindNum + 4, SQL_VARCHAR, kNameBytes);
    if (rc == 0) rc = m.shortDescription.bind(cursor, bindNum + 5, SQL_VARCHAR, kShortDescriptionBytes);
    if (rc == 0)
        rc = cursor.bindParameter(bindNum + 6, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                  &m.orderNo, 0, nullptr);
    if (rc != 0) rc.AddComment(" KeyMap::BindParameter");
    return rc;
}

ZQRC KeyMap::createKeyMaps(DIRBase* assocKey, ZQLIST<KeyMap*>* newList,
                           ZQLIST<DIRId>* PrimaryKAttributeList,
                           ZQLIST<DIRId>* ForeignKAttributeList) {
    return createKeyMaps(qmd::controlConnection(), assocKey, newList, PrimaryKAttributeList,
                         ForeignKAttributeList);
}

ZQRC KeyMap::createKeyMaps(ZQOdbcConnect& c, DIRBase* assocKey, ZQLIST<KeyMap*>* newList,
                           ZQLIST<DIRId>* PrimaryKAttributeList,
                           ZQLIST<DIRId>* ForeignKAttributeList) {
    constexpr const char* kMethod = "KeyMap::createKeyMaps";
    const std::size_t count = newList ? newList->entries() : 0;
    if (count == 0) return qmd::failure(qmd::kNoDatesToCreate, kKeyMapModule, kMethod);
    // Pairs of an owner that is no key would be tied to nothing.
    const char* keyRelation = keymapcol::keyRelationOf(assocKey);
    bool complete = *keyRelation != '\0';
    for (KeyMap* pair : *newList) complete = complete && pair;
    if (!complete) return qmd::failure(qmd::kNullObject, kKeyMapModule, kMethod, {"KeyMap", "createKeyMaps"});
    // One column per pair; a foreign key's foreign-key columns too, and a
    // foreign-key list given for a primary key as well.
    const std::size_t foreign = sizeOf(ForeignKAttributeList);
    const bool foreignCounted = assocKey->getType() == ForeignKeyType || foreign != 0;
    if (sizeOf(PrimaryKAttributeList) != count || (foreignCounted && foreign != count))
        return qmd::failure(qmd::kPairColumnsMiss, kKeyMapModule, kMethod);

    ZQSTRING pairs, updateId;
    if (ZQRC rc = qmd::controlTable(c, "KeyMap", pairs); rc != 0) return rc.AddComment(kMethod);
    loggedOnUserId(updateId);  // empty while nobody is logged on
    const TimeStamp updated;   // one update time for every row
    SQL_TIMESTAMP_STRUCT updateTsStruct{};
    updated.toOdbc(updateTsStruct);

    Savepoint unit(c);
    std::vector<DIRId> ids;
    std::vector<MULTCols_t> rows(count);  // bound in place: never resized
    ZQRC rc = unit.start();
    // One block of the allocator: ids that no other writer draws.
    if (rc == 0) rc = allocateObjectIds(c, ZQConfiguration::getPrefix(), count, ids);
    if (rc == 0)
        rc = qmd::insertRows(
            c, "INSERT INTO " + pairs + " (rztid,updated_by,update_ts,name,short_description,orderNo) VALUES",
            kPairColumns, count, [&](ZQOdbcCursor& s, unsigned first, std::size_t i) {
                return BindParameter(s, updateId, (*newList)[i], ids[i].getValue(), first, rows[i],
                                     updateTsStruct);
            });
    const DIRId key = assocKey->getDIRId();
    const auto write = [&](const char* relation, const auto& targetOf) {
        if (rc != 0) return;
        const std::vector<RELACols_t> links = relationRows(relation, ids, targetOf);
        rc = qmd::insertRelationRows(c, links);
        if (rc != 0) rc.AddComment(" KeyMap::BindParameter");
    };
    write(keyRelation, [&](std::size_t) { return key; });
    write("Attr_TO_PKeyMap_Rel", [&](std::size_t i) { return (*PrimaryKAttributeList)[i]; });
    if (foreign != 0)
        write("Attr_TO_FKeyMap_Rel", [&](std::size_t i) { return (*ForeignKAttributeList)[i]; });
    if (rc == 0) rc = unit.release();
    if (rc != 0) return rc.AddComment(kMethod);  // the savepoint's scope undoes every row
    for (std::size_t i = 0; i < count; ++i) {
        (*newList)[i]->id = ids[i];
        (*newList)[i]->stored = 1;
    }
    return rc;
}

ZQRC KeyMap::removeKeyMaps(DIRBase* objAssc) {
    constexpr const char* kMethod = "KeyMap::removeKeyMap";
    const ZQSTRING keyRelation = keymapcol::keyRelationOf(objAssc);
    if (keyRelation.empty()) return qmd::failure(qmd::kNotFound, kKeyMapModule, "KeyMap::RetrieveId");
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING pairs, relationship;
    ZQRC rc = qmd::controlTable(c, "KeyMap", pairs);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", relationship);
    if (rc != 0) return rc.AddComment(kMethod);
    // The pairs of the key, through its relation rows, which go last.
    const ZQSTRING keyPairs = "(select source_rztid from " + relationship +
                              " where relation_name = '" + keyRelation + "' and target_rztid = ?)";
    const auto columnRows = [&](const char* relation) {
        return "DELETE FROM " + relationship + " where relation_name='" + relation +
               "' and  source_rztid in " + keyPairs;
    };
    const DIRId key = objAssc->getDIRId();
    RelationCollectionBase::noteRowsChanged();
    Savepoint unit(c);
    rc = unit.start();
    if (rc == 0) rc = deleteBy(c, "DELETE FROM " + pairs + " where rztid in " + keyPairs, key);
    if (rc == 0) rc = deleteBy(c, columnRows("Attr_TO_PKeyMap_Rel"), key);
    if (rc == 0 && objAssc->getType() == ForeignKeyType)
        rc = deleteBy(c, columnRows("Attr_TO_FKeyMap_Rel"), key);
    if (rc == 0)
        rc = deleteBy(c,
                      "DELETE FROM " + relationship + " where relation_name='" + keyRelation +
                          "' and  target_rztid = ?",
                      key);
    if (rc == 0) rc = unit.release();
    if (rc != 0) rc.AddComment(kMethod);
    return rc;
}
