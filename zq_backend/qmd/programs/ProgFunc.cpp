#include "ProgFunc.h"

#include <span>

#include "AgentSite.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "rowcolumns.h"

namespace {

const bool registered = DIRBase::registerKind<ProgFunc>(DIRBase::ProgFuncType);

constexpr const char* kModule = "QMDPPROG";
constexpr const char* kClass = "ProgFunc";

// The columns of PROGFUNC2 after the common head, in the order of the row.
enum Column : int {
    programName, funcName, uniqueKey, contact, userid, VBForm, JQZDefined, beanClassName, kCount
};

constexpr rowcol::Spec kSpecs[kCount] = {
    {.name = "programName", .form = rowcol::Form::Text, .width = 240},
    {.name = "funcName", .form = rowcol::Form::Text, .width = 80},
    {.name = "uniqueKey", .form = rowcol::Form::Text, .width = 80},
    {.name = "contact", .form = rowcol::Form::Text, .width = 64},
    {.name = "userid", .form = rowcol::Form::Text, .width = 128},
    {.name = "VBForm", .form = rowcol::Form::Text, .width = 50},
    {.name = "JQZDefined", .form = rowcol::Form::Integer},
    {.name = "beanClassName", .form = rowcol::Form::Text, .width = 254},
};

ZQSTRING table() { return ZQConfiguration::getPrefix() + ".PROGFUNC2"; }

}  // namespace

ProgFunc::ProgFunc()
    : agentSiteList(std::make_unique<RelationCollection<AgentSite>>(this, "UDP_TO_AgentSite", 0,
                                                                    AgentSiteType, 0)) {
    (void)registered;
    type = ProgFuncType;
    longDescription.setName("PRGDesc");
    ++instCounter[type];
}

ProgFunc::~ProgFunc() {
    agentSiteList.reset();
    --instCounter[type];
}

ZQRC ProgFunc::create(int isNew) {
    constexpr const char* kMethod = "ProgFunc::create";
    uniqueKey = "ProgFunc";
    const rowcol::Values values = {programName, funcName,  uniqueKey,         contact,
                                   userid,      VBForm,    long{JQZDefined}, beanClassName};
    DIRInsert insert(table());
    rowcol::WrittenRow written(kSpecs, values);
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    const ZQRC rc = SQLInsert(isNew, insert, statement);
    if (rc != 0) return qmd::duplicateKey(rc, kModule, kMethod, {kClass, name});
    valid = 1;
    return rc;
}

ZQRC ProgFunc::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "ProgFunc::retrieveId";
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(table(), "");
    rowcol::RowBuffer cols(kSpecs);
    ZQRC rc = cols.addTo(select);
    if (rc == 0) rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kModule, kMethod, {kClass, ID.toString()});
    }
    using rowcol::text;
    const rowcol::Values v = cols.capture();
    programName = text(v[Column::programName]);
    funcName = text(v[Column::funcName]);
    uniqueKey = text(v[Column::uniqueKey]);
    contact = text(v[Column::contact]);
    userid = text(v[Column::userid]);
    VBForm = text(v[Column::VBForm]);
    JQZDefined = static_cast<std::int32_t>(rowcol::number(v[Column::JQZDefined]));
    beanClassName = text(v[Column::beanClassName]);
    valid = 1;
    longDescription.unload();
    return rc;
}

ZQRC ProgFunc::insertAgentSite(AgentSite* iAgentS) {
    if (valid == 0) return qmd::failure(qmd::kNotStored, kModule, "ProgFunc::insertAgentSite", {kClass, name});
    if (!iAgentS || !iAgentS->isValid())
        return qmd::failure(qmd::kNullObject, kModule, "ProgFunc::insertAgentSite", {kClass, "insertAgentSite"});
    return agentSiteList->addDB(iAgentS, 0);
}
