// The program row: its columns, create, update and load by id.
#include "UDPBaseFunc.h"

#include <span>

#include "ZQConfiguration.h"
#include "controlsql.h"
#include "progrelations.h"
#include "qmdfailure.h"
#include "udpmodule.h"
#include "storedtext.h"

namespace {

// The columns of PROGFUNC2 after the common head, in the order of the row.
enum Column : int {
    programName,
    funcName,
    uniqueKey,
    contact,
    userid,
    VBForm,
    JQZDefined,
    beanClassName,
    kCount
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

constexpr std::size_t kUseridChars = 128;

ZQSTRING table() { return ZQConfiguration::getPrefix() + ".ProgFunc2"; }

}  // namespace

UDPB22Cols_t::UDPB22Cols_t() : RowBuffer(kSpecs) {}

UDPBaseFunc::UDPBaseFunc(objectType kind, const char* descriptionName)
    : parmList(std::make_unique<ZQLIST<ProgParm*>>()),
      parmRel(std::make_unique<RelationCollection<ProgParm>>(this, progrel::parmRelationOf(kind), 0,
                                                             ProgParmType, 0)) {
    type = kind;
    longDescription.setName(descriptionName);
}

UDPBaseFunc::UDPBaseFunc() : UDPBaseFunc(NoType, "PRGDesc") {}

UDPBaseFunc::~UDPBaseFunc() = default;

ZQSTRING UDPBaseFunc::getDelimiter(ZQRC& rc) {
    rc = ZQRC();
    return "BASE";
}

ZQRC UDPBaseFunc::setJQZDefined(const int& flag) {
    JQZDefined = flag;
    return ZQRC();
}

ZQRC UDPBaseFunc::setBeanClassName(const ZQSTRING& text) {
    beanClassName = text;
    return ZQRC();
}

ZQRC UDPBaseFunc::setUserid(const ZQSTRING& text) {
    if (text.length() > kUseridChars || !qmd::isStorableText(text))
        return qmd::failure(qmd::kTooLong, kUDPModule, "UDPBaseFunc::setUserid",
                            {"userid", kUDPClass});
    userid = text;
    return ZQRC();
}

ZQRC UDPBaseFunc::verify_attributes() {
    if (name.empty())
        return qmd::failure(qmd::kProgramNoName, kUDPModule, "UDPBaseFunc::verify_attributes");
    return ZQRC();
}

ZQRC UDPBaseFunc::writeRow(int isNew, bool asUpdate) {
    const rowcol::Values values = {programName, funcName, uniqueKey,        contact,
                                   userid,      VBForm,   long{JQZDefined}, beanClassName};
    DIRInsert insert(table());
    rowcol::WrittenRow written(kSpecs, values);
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    return asUpdate ? SQLUpdate(insert, statement) : SQLInsert(isNew, insert, statement);
}

ZQRC UDPBaseFunc::create(int isNew) {
    if (ZQRC rc = verify_attributes(); rc != 0) return rc.AddComment("UDPBaseFunc::createBase");
    const ZQRC rc = writeRow(isNew, false);
    // Only a row that is there may be updated or linked.
    if (rc != 0) return qmd::duplicateKey(rc, kUDPModule, "UDPBaseFunc::create", {kUDPClass, name});
    valid = 1;
    return rc;
}

ZQRC UDPBaseFunc::update() {
    if (valid == 0)
        return qmd::failure(qmd::kNotStored, kUDPModule, "UDPBaseFunc::update", {kUDPClass, name});
    if (ZQRC rc = verify_attributes(); rc != 0) return rc.AddComment("UDPBaseFunc::updateBase");
    return writeRow(0, true);
}

ZQRC UDPBaseFunc::buildSelect(DIRSelect& select, UDPB22Cols_t& cols) {
    ZQRC rc = cols.addTo(select);
    if (rc != 0) rc.AddComment("UDPBaseFunc::buildSelect");
    return rc;
}

void UDPBaseFunc::populateProxy(const UDPB22Cols_t& cols) {
    const rowcol::Values v = cols.capture();
    auto take = [&](Column c, ZQSTRING& field) {
        if (v[c].index() != 0) field = rowcol::text(v[c]);
    };
    take(Column::programName, programName);
    take(Column::funcName, funcName);
    take(Column::uniqueKey, uniqueKey);
    take(Column::contact, contact);
    take(Column::userid, userid);
    take(Column::VBForm, VBForm);
    if (v[Column::JQZDefined].index() != 0)
        JQZDefined = static_cast<std::int32_t>(rowcol::number(v[Column::JQZDefined]));
    take(Column::beanClassName, beanClassName);
    longDescription.unload();
    valid = 1;
}

ZQRC UDPBaseFunc::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "UDPBaseFunc::retrieveId";
    valid = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(table(), "");
    UDPB22Cols_t cols;
    ZQRC rc = buildSelect(select, cols);
    if (rc == 0) rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kUDPModule, kMethod, {kUDPClass, ID.toString()});
    }
    populateProxy(cols);
    return rc;
}
