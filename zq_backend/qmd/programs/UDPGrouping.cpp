#include "UDPGrouping.h"

#include "ZQConfiguration.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "textbinding.h"
#include "storedtext.h"

namespace {

const bool registered = DIRBase::registerKind<UDPGrouping>(DIRBase::UDPGroupingType);

constexpr const char* kModule = "QMDPUDPD";
constexpr const char* kClass = "UDPGrouping";
constexpr std::size_t kContactChars = 64;
constexpr SQLULEN kNameColumn = 81;

enum Column : int { ZQdefaultGroup, contact, JQZDefined, icon, groupType, orderNo, kCount };

constexpr rowcol::Spec kSpecs[kCount] = {
    {.name = "ZQdefaultGroup", .form = rowcol::Form::Integer},
    {.name = "contact", .form = rowcol::Form::Text, .width = 64},
    {.name = "JQZDefined", .form = rowcol::Form::Integer},
    {.name = "icon", .form = rowcol::Form::Text, .width = 10},
    {.name = "groupType", .form = rowcol::Form::Integer},
    {.name = "orderNo", .form = rowcol::Form::Integer},
};

ZQSTRING table() { return ZQConfiguration::getPrefix() + ".UDPGROUP"; }

// The configured text of component QMD named key; empty when it cannot be read.
ZQSTRING configured(const char* key) {
    ZQRC unread;
    return ZQConfiguration::getValueString(COMP_QMD, key, unread);
}

}  // namespace

UDPGroupCols_t::UDPGroupCols_t() : RowBuffer(kSpecs) {}

UDPGrouping::UDPGrouping() : definitions(this, "UDP_TO_Grouping", 1, ProgFuncType, 0) {
    (void)registered;
    type = UDPGroupingType;
    longDescription.setName("UDPGDesc");
    ++instCounter[type];
}

UDPGrouping::~UDPGrouping() { --instCounter[type]; }

ZQRC UDPGrouping::setOrdering(int input) {
    orderNo = input;
    return ZQRC();
}

ZQRC UDPGrouping::setZQdefaultGroup(bool def) {
    ZQdefaultGroup = def ? 1 : 0;
    return ZQRC();
}

ZQRC UDPGrouping::setGroupType(const gType& input) {
    groupType = input;
    return ZQRC();
}

ZQRC UDPGrouping::setContact(const ZQSTRING& data) {
    if (data.length() > kContactChars || !qmd::isStorableText(data))
        return qmd::failure(qmd::kTooLong, kModule, "UDPGrouping::setContact");
    contact = data;
    return ZQRC();
}

ZQRC UDPGrouping::setIcon(const ZQSTRING& data) {
    icon = data;
    return ZQRC();
}

ZQRC UDPGrouping::setJQZDefined(const bool& newflag) {
    JQZDefined = newflag ? 1 : 0;
    return ZQRC();
}

bool UDPGrouping::canHaveProgFuncs() { return name != configured("UDPGROUP_SQL"); }

bool UDPGrouping::isKVTProgramGroup() const {
    for (const char* key : {"KVTJWV_UDPGROUP", "KVTKWB_UDPGROUP", "KVTXJW_UDPGROUP"})
        if (name == configured(key)) return true;
    return false;
}

ZQRC UDPGrouping::validateAttributes() {
    if (name.empty())
        return qmd::failure(qmd::kGroupNoName, kModule, "UDPGrouping::validateAttributes");
    return ZQRC();
}

ZQRC UDPGrouping::write(int isNew, bool asUpdate, const char* method) {
    if (ZQRC rc = validateAttributes(); rc != 0) return rc.AddComment(method);
    const rowcol::Values values = {long{ZQdefaultGroup}, contact,      long{JQZDefined}, icon,
                                   long{groupType},      long{orderNo}};
    DIRInsert insert(table());
    rowcol::WrittenRow written(kSpecs, values);
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    const ZQRC rc = asUpdate ? SQLUpdate(insert, statement) : SQLInsert(isNew, insert, statement);
    return qmd::duplicateKey(rc, kModule, method, {kClass, name});
}

ZQRC UDPGrouping::create(bool isNew) {
    const ZQRC rc = write(isNew ? 1 : 0, false, "UDPGrouping::create");
    if (rc == 0) valid = true;  // only a row that is there may be updated
    return rc;
}

ZQRC UDPGrouping::update() {
    if (!valid)
        return qmd::failure(qmd::kNotStored, kModule, "UDPGrouping::update", {kClass, name});
    return write(0, true, "UDPGrouping::update");
}

void UDPGrouping::populateProxy(const UDPGroupCols_t& cols) {
    const rowcol::Values v = cols.capture();
    auto number = [&](Column c, auto& field) {
        if (v[c].index() != 0)
            field = static_cast<std::remove_reference_t<decltype(field)>>(rowcol::number(v[c]));
    };
    number(Column::ZQdefaultGroup, ZQdefaultGroup);
    if (v[Column::contact].index() != 0) contact = rowcol::text(v[Column::contact]);
    number(Column::JQZDefined, JQZDefined);
    if (v[Column::icon].index() != 0) icon = rowcol::text(v[Column::icon]);
    number(Column::groupType, groupType);
    number(Column::orderNo, orderNo);
    longDescription.unload();
    valid = true;
}

ZQRC UDPGrouping::retrieveWhere(DIRSelect& select, DIRId* byId, const ZQSTRING& token,
                                const char* method) {
    qmd::Statement cursor(qmd::controlConnection());
    UDPGroupCols_t cols;
    ZQRC rc = cols.addTo(select);
    if (rc == 0) rc = byId ? SQLSelectId(select, *byId, cursor) : SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment(method);
    // A row that does not come leaves the fields as they were: the common
    // ones are copied only by a fetch that delivers a row.
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc.AddComment(method);
        return qmd::failure(qmd::kNotFound, kModule, method, {kClass, token});
    }
    populateProxy(cols);
    return rc;
}

ZQRC UDPGrouping::retrieveId(DIRId ID) {
    valid = false;
    DIRSelect select(table(), "");
    return retrieveWhere(select, &ID, ID.toString(), "UDPGrouping::retrieveId");
}

ZQRC UDPGrouping::retrieve(const ZQSTRING& groupName) {
    DIRSelect select(table(), " WHERE name = ?");
    WideParameter sought(groupName);
    (void)select.addParm(1, sought, SQL_VARCHAR, kNameColumn);
    return retrieveWhere(select, nullptr, groupName, "UDPGrouping::retrieve");
}

ZQRC UDPGrouping::retrieveByType(gType groupKind) {
    DIRSelect select(table(), " WHERE grouptype = ?");
    SQLINTEGER value = groupKind;
    (void)select.addParm(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &value, 0, nullptr);
    return retrieveWhere(select, nullptr, name, "UDPGrouping::retrieveByType");
}

ZQRC UDPGrouping::openList(const char* condition, const char* method) {
    if (!listRow) listRow = std::make_unique<UDPGroupCols_t>();
    auto select = std::make_unique<DIRSelect>(table(), condition);
    (void)listRow->addTo(*select);  // recording columns cannot fail
    if (ZQRC rc = list.open(std::move(select)); rc != 0) return rc.AddComment(method);
    const ZQSTRING before = name;
    ZQRC rc;
    if (list.next(*this, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kModule, method, {kClass, before});
    }
    populateProxy(*listRow);
    return rc;
}

ZQRC UDPGrouping::listFirst() {
    return openList(" order by orderno, name", "UDPGrouping::listFirst");
}

ZQRC UDPGrouping::listFirstByType(bool newJQZDefined) {
    return openList(newJQZDefined ? " where JQZDefined = 1 order by orderno, name"
                                  : " where JQZDefined = 0 order by orderno, name",
                    "UDPGrouping::listFirstByType");
}

ZQRC UDPGrouping::listNext() {
    constexpr const char* kMethod = "UDPGrouping::listNext";
    if (!list.isOpen()) return qmd::failure(qmd::kNoListing, kModule, kMethod);
    if (!listRow) return qmd::failure(qmd::kNoListRowBuffer, kModule, kMethod);
    definitions.unload();  // nothing read for the previous row stays
    ZQRC rc;
    if (list.next(*this, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kModule, kMethod);
    }
    populateProxy(*listRow);
    return rc;
}

ZQRC UDPGrouping::isInUse() {
    if (!valid) return qmd::failure(qmd::kNotStored, kModule, "UDPGrouping::isInUse");
    ZQRC rc;
    if (definitions.entries(rc) > 0)
        return qmd::failure(qmd::kGroupInUse, kModule, "UDPGrouping::isInUse");
    return rc;
}

ZQRC UDPGrouping::destroyId(DIRId ID, bool destroyRel) {
    constexpr const char* kMethod = "UDPGrouping::destroyId";
    if (destroyRel) {
        UDPGrouping group;
        ZQRC rc = group.retrieveId(ID);
        if (rc == 0) rc = group.isInUse();
        if (rc == 0) rc = group.destroyRelations(ID);
        if (rc != 0) return rc.AddComment(kMethod);
    }
    qmd::Statement statement(qmd::controlConnection());
    return SQLDeleteId(table(), ID, statement);
}
