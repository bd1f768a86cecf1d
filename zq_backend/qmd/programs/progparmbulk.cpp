// An owner's whole parameter list: stored with multi-row inserts, or
// deleted, each as one unit inside the caller's unit of work.
#include <cstring>
#include <vector>

#include "ProgParm.h"
#include "Savepoint.h"
#include "UDPBaseFunc.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "loggedonuser.h"
#include "multirowinsert.h"
#include "objectids.h"
#include "progparmcolumns.h"
#include "progrelations.h"
#include "qmdfailure.h"
#include "relationrows.h"
#include "RelationCollectionBase.h"

namespace {

constexpr unsigned kParmColumns = 12;
constexpr unsigned kLongValueColumns = 4;
constexpr std::size_t kLongValuesPerInsert = 4;  // a statement of four 128000-byte texts at most
constexpr SQLULEN kUpdatedByLength = 128;
constexpr SQLULEN kSecretBytes = 150;
constexpr const char* kLongValueName = "parmDataXLong";
// No parameters given to store: the code the calendar dates' bulk writer
// raises for the same case.
constexpr int kNothingToCreate = qmd::kNoDatesToCreate;

ZQRC noOwner(const char* method, const char* operation) {
    return qmd::failure(qmd::kNullObject, kParmModule, method, {kParmClass, operation});
}

// Runs sql with the owner's id as parameter 1; a delete of no row is a
// failure unless noneIsFine.
ZQRC deleteOwned(ZQOdbcConnect& c, const ZQSTRING& sql, const DIRId& owner, bool noneIsFine) {
    qmd::Statement statement(c);
    ZQRC rc = statement.prepare(sql);
    if (rc == 0) rc = qmd::bindChars(statement, 1, owner.getValue(), DIRId::kLength);
    if (rc == 0) rc = noneIsFine ? statement.executeIgnoreNDF() : statement.execute();
    return rc;
}

}  // namespace

ZQRC ProgParm::BindParameter(ZQOdbcCursor& cursor, const ZQSTRING& updateId, ProgParm& inputAttr,
                             const char* newid, int bindNum, MULTICols_t& MultiColsp,
                             int /*objNum*/, SQL_TIMESTAMP_STRUCT& updateTsStruct) {
    constexpr const char* kMethod = "ProgParm::BindParameter";
    const auto first = static_cast<unsigned>(bindNum);
    MULTICols_t& m = MultiColsp;
    ZQRC rc = inputAttr.passwordBytes(m.password, kMethod);
    if (rc != 0) return rc;
    std::memcpy(m.id, newid, sizeof m.id);
    m.updatedBy = WideParameter(updateId);
    m.name = WideParameter(inputAttr.name);
    m.shortDescription = WideParameter(inputAttr.shortDescription);
    m.parmData = WideParameter(ZQSTRING());
    m.value = WideParameter(inputAttr.dataType == PASSWORD ? ZQSTRING() : inputAttr.parmDataLong);
    m.typeText = WideParameter(parmTypeToString(inputAttr.dataType));
    m.orderNo = inputAttr.orderNo;
    m.progKey = inputAttr.progKey;
    m.conditions = inputAttr.conditionBits();
    m.passwordLength = static_cast<SQLLEN>(m.password.size());
    auto integer = [&](unsigned n, SQLINTEGER& v) {
        return cursor.bindParameter(n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &v, 0,
                                    nullptr);
    };
    rc = qmd::bindChars(cursor, first + 1, m.id, DIRId::kLength);
    if (rc == 0) rc = m.updatedBy.bind(cursor, first + 2, SQL_CHAR, kUpdatedByLength);
    if (rc == 0)
        rc = cursor.bindParameter(first + 3, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                  SQL_TYPE_TIMESTAMP, 19, 0, &updateTsStruct, 0, nullptr);
    if (rc == 0) rc = m.name.bind(cursor, first + 4, SQL_VARCHAR, kNameBytes);
    if (rc == 0)
        rc = m.shortDescription.bind(cursor, first + 5, SQL_VARCHAR, kShortDescriptionBytes);
    if (rc == 0) rc = integer(first + 6, m.orderNo);
    if (rc == 0) rc = m.parmData.bind(cursor, first + 7, SQL_VARCHAR, 240);
    if (rc == 0) rc = m.value.bind(cursor, first + 8, SQL_VARCHAR, kShortValueChars);
    if (rc == 0) rc = integer(first + 9, m.progKey);
    if (rc == 0) rc = m.typeText.bind(cursor, first + 10, SQL_VARCHAR, 10);
    if (rc == 0)
        rc = cursor.bindParameter(first + 11, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY,
                                  kSecretBytes, 0, m.password.data(), m.passwordLength,
                                  &m.passwordLength);
    if (rc == 0) rc = integer(first + 12, m.conditions);
    if (rc != 0) rc.AddComment(kMethod);
    return rc;
}

ZQRC ProgParm::parmDataXLongCreate(ZQLIST<ProgParm*>* newList) {
    struct LongRow {
        const ProgParm* parm;
        WideParameter text;
    };
    std::vector<LongRow> rows;
    for (ProgParm* p : *newList) {
        if (!p->parmDataLong.empty() || !p->longValue.isLoaded()) continue;  // none held
        ZQRC held;  // a value in memory: nothing is read
        const ZQSTRING value = p->longValue.getValue(held);
        if (value.empty()) continue;
        // Refused whole before any row is written, as every long text is.
        if (ZQRC rc = DIRString::checkLength(value, kLongValueName); rc != 0) return rc;
        rows.push_back({p, WideParameter(value)});
    }
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING texts;
    if (ZQRC rc = qmd::controlTable(c, "RZTSTRINGS", texts); rc != 0) return rc;
    SQLSMALLINT seqno = 1;
    return qmd::insertRows(
        c, "INSERT INTO " + texts + " (name,rztid,seqno,text) VALUES", kLongValueColumns,
        rows.size(),
        [&](ZQOdbcCursor& s, unsigned first, std::size_t i) {
            ZQRC rc = qmd::bindChars(s, first + 1, kLongValueName, std::strlen(kLongValueName));
            if (rc == 0)
                rc = qmd::bindChars(s, first + 2, rows[i].parm->id.getValue(), DIRId::kLength);
            if (rc == 0)
                rc = s.bindParameter(first + 3, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0,
                                     &seqno, 0, nullptr);
            if (rc == 0)
                rc = rows[i].text.bind(s, first + 4, SQL_WLONGVARCHAR, DIRString::kMaxBytes);
            return rc;
        },
        kLongValuesPerInsert);
}

ZQRC ProgParm::readLongValues(ZQLIST<ProgParm*>* list) {
    for (ProgParm* p : *list) {
        if (!p || p->valid == 0 || !p->parmDataLong.empty() || p->longValue.isLoaded()) continue;
        ZQRC rc;
        (void)p->longValue.getValue(rc);
        if (rc != 0) return rc;
    }
    return ZQRC();
}

ZQRC ProgParm::createProgParms(ZQLIST<ProgParm*>* newList, UDPBaseFunc* objectAssc) {
    constexpr const char* kMethod = "ProgParm::createProgParms";
    if (!newList || newList->entries() == 0)
        return qmd::failure(kNothingToCreate, kParmModule, kMethod, {kParmClass, name});
    // An owner of no parameter relation would get links that no list finds.
    if (!objectAssc || *progrel::parmRelationOf(objectAssc->getType()) == '\0')
        return noOwner(kMethod, "createProgParms");
    for (ProgParm* p : *newList)
        if (!p) return noOwner(kMethod, "createProgParms");
    // Before the ids change: a loaded parameter's long value is found by its id.
    if (ZQRC rc = readLongValues(newList); rc != 0) return rc.AddComment(kMethod);
    const std::size_t count = newList->entries();

    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING parms, updateId;
    if (ZQRC rc = qmd::controlTable(c, "progparm", parms); rc != 0) return rc.AddComment(kMethod);
    loggedOnUserId(updateId);  // empty while nobody is logged on
    const TimeStamp updated;
    SQL_TIMESTAMP_STRUCT updateTsStruct{};
    updated.toOdbc(updateTsStruct);

    Savepoint unit(c);
    std::vector<DIRId> ids, before;
    std::vector<MULTICols_t> rows(count);  // bound in place: never resized
    std::vector<RELACols_t> links;
    ZQRC rc = unit.start();
    // One block of the allocator: ids no other writer draws.
    if (rc == 0) rc = allocateObjectIds(c, ZQConfiguration::getPrefix(), count, ids);
    if (rc == 0)
        rc = qmd::insertRows(
            c,
            "INSERT INTO " + parms +
                " (rztid,updated_by,update_ts,name,short_description,orderNo,parmData,"
                "parmDataLong,ZQProgKey,parmDataType,binaryPassword,notifyCondition) VALUES",
            kParmColumns, count, [&](ZQOdbcCursor& s, unsigned first, std::size_t i) {
                return BindParameter(s, updateId, *(*newList)[i], ids[i].getValue(),
                                     static_cast<int>(first), rows[i], static_cast<int>(i),
                                     updateTsStruct);
            });
    if (rc == 0) {
        links.reserve(count);
        for (const DIRId& id : ids)
            links.emplace_back(progrel::parmRelationOf(objectAssc->getType()),
                               objectAssc->getDIRId(), id);
        rc = qmd::insertRelationRows(c, links);
        if (rc != 0) rc.AddComment(" ProgParm::BindParameter");
    }
    if (rc == 0) {
        // The long values are keyed by the new ids.
        for (std::size_t i = 0; i < count; ++i) {
            before.push_back((*newList)[i]->id);
            (*newList)[i]->id = ids[i];
        }
        rc = parmDataXLongCreate(newList);
        if (rc == 0) rc = unit.release();
        if (rc != 0)
            for (std::size_t i = 0; i < count; ++i) (*newList)[i]->id = before[i];
    }
    if (rc != 0) return rc.AddComment(kMethod);  // the savepoint's scope undoes every row
    for (ProgParm* p : *newList) {
        p->updatedBy = updateId;
        p->updateTs = updated;
        p->state = Inserted;
        p->valid = 1;
        p->longValue.unload();  // stored: read again when asked for
    }
    return rc;
}

ZQRC ProgParm::removeProgParm(UDPBaseFunc* objAssc) {
    constexpr const char* kMethod = "ProgParm::removeProgParm";
    if (!objAssc) return noOwner(kMethod, "removeProgParm");
    {
        ProgParm probe;
        const ZQRC rc = probe.listFirstByRef(objAssc);
        if (isNotFound(rc)) return ZQRC();  // no parameters: nothing to delete
        if (rc != 0) return ZQRC(rc).AddComment(kMethod);
    }
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING parms, texts, relationship, owned;
    ZQRC rc = qmd::controlTable(c, "progParm", parms);
    if (rc == 0) rc = qmd::controlTable(c, "rztstrings", texts);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", relationship);
    if (rc == 0) rc = progparmcol::ownedBy(objAssc->getType(), owned);
    if (rc != 0) return rc.AddComment(kMethod);
    const DIRId owner = objAssc->getDIRId();
    Savepoint unit(c);
    rc = unit.start();
    // The rows and long values first: their sub-selects need the links.
    if (rc == 0)
        rc = deleteOwned(c, "DELETE FROM " + parms + " where rztid in (" + owned + ")", owner,
                         false);
    if (rc == 0)
        rc = deleteOwned(c,
                         "DELETE FROM " + texts + " where name='" + kLongValueName +
                             "' and rztid in (" + owned + ")",
                         owner, true);
    RelationCollectionBase::noteRowsChanged();
    if (rc == 0)
        rc = deleteOwned(c,
                         "DELETE FROM " + relationship + " where relation_name='" +
                             progrel::parmRelationOf(objAssc->getType()) + "' and source_rztid = ?",
                         owner, false);
    if (rc == 0) rc = unit.release();
    if (rc != 0) rc.AddComment(kMethod);
    return rc;
}
