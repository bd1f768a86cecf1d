// The lists of parameters: an owner's parameters, the system keywords and
// the notification e-mail servers, each loaded into the object row by row,
// and the retrieves of one keyword.
#include "ProgParm.h"
#include "UDPBaseFunc.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "progparmcolumns.h"
#include "progrelations.h"
#include "qmdfailure.h"

namespace {

using namespace progparmcol;

constexpr SQLULEN kNameColumn = 81;
constexpr SQLULEN kValueColumn = 3001;

ZQRC noOwner(const char* method, const char* operation) {
    return qmd::failure(qmd::kNullObject, kParmModule, method, {kParmClass, operation});
}

}  // namespace

ZQRC ProgParm::openList(const ZQSTRING& condition, const DIRId* owner, const ZQSTRING* text,
                        const char* method) {
    if (!listRow) listRow = std::make_unique<PARMKVT2Cols_t>();
    auto select = std::make_unique<DIRSelect>(table(), condition);
    // Recording parameters and columns cannot fail.
    if (owner) {
        listOwner = *owner;
        (void)select->addParm(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                              listOwner.getValue(), DIRId::kLength, nullptr);
    }
    if (text) {
        listText = WideParameter(*text);
        (void)select->addParm(1, listText, SQL_VARCHAR, kNameColumn);
    }
    (void)listRow->addTo(*select, selectOrder());
    if (ZQRC rc = list.open(std::move(select)); rc != 0) return rc.AddComment(method);
    return nextRow(method, true);
}

ZQRC ProgParm::nextRow(const char* method, bool first) {
    const ZQSTRING before = name;
    ZQRC rc;
    if (list.next(*this, rc) != 1) {
        if (rc != 0) return rc;  // the list stays open
        listRow.reset();
        if (!first) return qmd::failure(qmd::kNotFound, kParmModule, method);
        return qmd::failure(qmd::kNotFound, kParmModule, method, {kParmClass, before});
    }
    populateProxy(*listRow);
    return rc;
}

ZQRC ProgParm::listFirstByRef(UDPBaseFunc* objectAssc) {
    constexpr const char* kMethod = "ProgParm::listFirstByRef";
    if (!objectAssc) return noOwner(kMethod, "listFirstByRef");
    ZQSTRING owned;
    if (ZQRC rc = ownedBy(objectAssc->getType(), owned); rc != 0) return rc.AddComment(kMethod);
    const DIRId owner = objectAssc->getDIRId();
    return openList(" where rztid in (" + owned + ") order by orderno", &owner, nullptr, kMethod);
}

ZQRC ProgParm::listFirstByRefDesc(UDPBaseFunc* objectAssc) {
    constexpr const char* kMethod = "ProgParm::listFirstByRefDesc";
    if (!objectAssc) return noOwner(kMethod, "listFirstByRefDesc");
    ZQSTRING owned;
    if (ZQRC rc = ownedBy(objectAssc->getType(), owned); rc != 0) return rc.AddComment(kMethod);
    const DIRId owner = objectAssc->getDIRId();
    return openList(" where rztid in (" + owned + ") order by orderno desc", &owner, nullptr,
                    kMethod);
}

ZQRC ProgParm::listFirstZQKeys() {
    return openList(" where ZQProgKey = 1 and parmdataLong not like '&PARENT.%' order by orderno",
                    nullptr, nullptr, "ProgParm::listFirstZQKeys");
}

ZQRC ProgParm::listFirstZQKeysParent() {
    return openList(" where ZQProgKey = 1 and parmdataLong LIKE '&PARENT.%'", nullptr, nullptr,
                    "ProgParm::listFirstZQKeysParent");
}

ZQRC ProgParm::listFirstEmailServers() {
    constexpr const char* kMethod = "ProgParm::listFirstEmailServers";
    ZQRC unread;
    const ZQSTRING server = ZQConfiguration::getValueString(COMP_QMD, "NOTIFY_EMAILSERVER", unread);
    if (server.empty()) {
        // No configured name names no server, not the parameters without a name.
        list.close();
        listRow.reset();
        return qmd::failure(qmd::kNotFound, kParmModule, kMethod, {kParmClass, name});
    }
    return openList(" where orderno = 4 and name = ? and parmDataLong <> ''", nullptr, &server,
                    kMethod);
}

ZQRC ProgParm::listNext() {
    constexpr const char* kMethod = "ProgParm::listNext";
    if (!list.isOpen()) return qmd::failure(qmd::kNoListing, kParmModule, kMethod);
    if (!listRow) return qmd::failure(qmd::kNoListCursorBuffer, kParmModule, kMethod);
    // The owners of the previous row are read again for this one.
    definitionRel.unload();
    trigFuncRel.unload();
    aggreFuncRel.unload();
    return nextRow(kMethod, false);
}

ZQRC ProgParm::sync_listFirstByRef(UDPBaseFunc* objectAssc) {
    return sync("ProgParm::sync_listFirstByRef", [&] { return listFirstByRef(objectAssc); });
}

ZQRC ProgParm::sync_listNext() {
    return sync("ProgParm::sync_listNext", [&] { return listNext(); });
}

ZQRC ProgParm::populateProgParmList(ZQLIST<ProgParm*>* list, UDPBaseFunc* refObject) {
    constexpr const char* kMethod = "ProgParm::populateProgParmList";
    if (!refObject || !list) return noOwner(kMethod, "populateProgParmList");
    ZQSTRING owned;
    ZQRC rc = ownedBy(refObject->getType(), owned);
    if (rc != 0) return rc.AddComment(kMethod);
    DIRId owner = refObject->getDIRId();
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(table(), " where rztid in (" + owned + ") order by orderno");
    PARMKVT2Cols_t cols;
    (void)select.addParm(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                         owner.getValue(), DIRId::kLength, nullptr);
    (void)cols.addTo(select, selectOrder());
    if (rc = SQLSelect(select, cursor); rc != 0) return rc.AddComment(kMethod);
    for (;;) {
        auto parm = std::make_unique<ProgParm>();
        if (parm->SQLFetch(select, cursor, rc) != 1) break;
        parm->populateProxy(cols);
        list->append(parm.release());
    }
    if (rc != 0)
        return qmd::failure(qmd::kNotFound, kParmModule, kMethod).AddComment(rc.GetComment());
    return rc;
}

ZQRC ProgParm::retrieveBy(const char* condition, const ZQSTRING& value, SQLULEN size,
                          const ZQSTRING& token, const char* method) {
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(table(), condition);
    PARMKVT2Cols_t cols;
    WideParameter bound(value);
    (void)select.addParm(1, bound, SQL_VARCHAR, size);
    (void)cols.addTo(select, selectOrder());
    ZQRC rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment(method);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kParmModule, method, {kParmClass, token});
    }
    populateProxy(cols);
    return rc;
}

ZQRC ProgParm::retrieveZQ(const ZQSTRING& parmName) {
    return retrieveBy(" WHERE name = ? and ZQProgKey = 1", parmName, kNameColumn, parmName,
                      "ProgParm::retrieveZQ");
}

ZQRC ProgParm::retrieveZQParmData(const ZQSTRING& keyword) {
    return retrieveBy(" WHERE parmdataLong = ? and ZQProgKey = 1", keyword, kValueColumn, name,
                      "ProgParm::retrieveZQParmData");
}

ZQRC ProgParm::deleteZQProgKeyEntries() {
    ZQOdbcConnect& c = qmd::controlConnection();
    qmd::Statement statement(c);
    ZQSTRING parms;
    ZQRC rc = qmd::controlTable(c, "progparm", parms);
    if (rc == 0) rc = statement.prepare("DELETE FROM " + parms + " where zqprogkey=1 ");
    if (rc == 0) rc = statement.execute();
    if (rc != 0) rc.AddComment("ProgParm::deleteZQProgKeyEntries");
    return rc;
}

ZQLIST<ZQSTRING> ProgParm::getNotificationEmailServers(ZQRC& rc) {
    ZQLIST<ZQSTRING> servers;
    ProgParm parm;
    for (rc = parm.listFirstEmailServers(); rc == 0; rc = parm.listNext()) {
        const ZQSTRING server = parm.getParmData();
        if (!server.empty() && !servers.contains(server)) servers.append(server);
    }
    if (isNotFound(rc)) rc = ZQRC();
    return servers;
}
