/*
 * Moves find dialog entries between objects and rows of the control table FindAttrKVT. Writes go
 * through OwnColumns, which copies the fields into bindable buffers; reads go through buildSelect,
 * which binds a row structure, and populateProxy, which copies the fetched row into the object.
 * Single reads share retrieveWhere, except the one by id, and listings share openListing and
 * loadListed around the listing_ member. A successful create or any loaded row sets stored_, which
 * update requires. Most steps run only while rc is 0, so the first failure is the one returned.
 */
#include "FindAttributeKVT.h"

#include <sqlext.h>

#include <iterator>

#include "DIRInsert.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "sqlerrors.h"
#include "textbinding.h"
#include "storedtext.h"

namespace {

constexpr const char* kTable = "FindAttrKVT";
constexpr const char* kClass = "FindAttributeKVT";

// The initialisation is here for its effect: it registers the class under its kind number when the
// program's static objects are set up.
const bool registered =
    DIRBase::registerKind<FindAttributeKVT>(DIRBase::FindAttributeKVTType);

ZQRC findFailure(int code, const char* method, const FailureTokens& tokens = {}) {
    return qmd::failure(code, qmd::kFindModule, method, tokens);
}

// Shared by the single reads: a fetch that finds no row is turned into 3142 with the class and the
// sought text as tokens.
ZQRC notFound(const char* method, const ZQSTRING& token2) {
    return findFailure(qmd::kNotFound, method, {kClass, token2});
}

// The own columns of the row, bound for an insert or update.
struct OwnColumns {
    // Takes a snapshot of the fields; a setter called after this does not change what is written.
    // The order number becomes signed here, as the SQL type is, and populateProxy casts it back.
    explicit OwnColumns(const FindAttributeKVT& d)
        : columnName(d.getColumnName()),
          qmdClass(d.getQMDClass()),
          logicalOper(d.getLogicalOper()),
          findIdentifier(d.getFindIdentifier()),
          orderNo(static_cast<SQLINTEGER>(d.getOrderNo())),
          quotes(d.getQuotes()) {}

    WideParameter columnName, qmdClass;
    SQLINTEGER logicalOper, findIdentifier, orderNo, quotes;

    ZQRC addTo(DIRInsert& insert) {
        // The column names are paired with their buffers here and again in buildSelect; a new
        // column has to be added to both, and to populateProxy.
        ZQRC rc = addText(insert, "columnName", columnName);
        if (rc == 0) rc = addNumber(insert, "LogicalOper", logicalOper);
        if (rc == 0) rc = addText(insert, "qmdClass", qmdClass);
        if (rc == 0) rc = addNumber(insert, "findIdentifier", findIdentifier);
        if (rc == 0) rc = addNumber(insert, "orderNo", orderNo);
        if (rc == 0) rc = addNumber(insert, "quotes", quotes);
        return rc;
    }
    static ZQRC addText(DIRInsert& insert, const char* column, WideParameter& v) {
        return insert.add(column, v, SQL_VARCHAR, FindAttributeKVT::kTextBytes);
    }
    // Passes the address of v, not its value, and ODBC reads bound parameters when the statement
    // executes. The OwnColumns object therefore has to live until SQLInsert or SQLUpdate has
    // returned.
    static ZQRC addNumber(DIRInsert& insert, const char* column, SQLINTEGER& v) {
        return insert.add(column, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &v, 0, nullptr);
    }
};

ZQRC addTextParameter(DIRSelect& select, unsigned number, WideParameter& v) {
    return select.addParm(number, v, SQL_VARCHAR, FindAttributeKVT::kTextBytes + 1);
}

ZQRC setLimited(ZQSTRING& field, const ZQSTRING& text, const char* method) {
    // The length is measured in the 8-bit form, not in UTF-16 units: 80 bytes pass, 81 fail. Text
    // that isStorableText refuses gets the same failure code, and in both cases the field is left
    // untouched.
    if (text.toAscii().size() > FindAttributeKVT::kTextBytes || !qmd::isStorableText(text))
        return findFailure(qmd::kTooLong, method, {"parmData", kClass});
    field = text;
    return ZQRC();
}

}  // namespace

FindAttributeKVT::FindAttributeKVT() {
    type = FindAttributeKVTType;
    longDescription.setName("FINDDesc");
    // Counts live objects per kind; the destructor takes the count back, and with copying deleted
    // this constructor is the only place that raises it.
    ++instCounter[type];
}

FindAttributeKVT::~FindAttributeKVT() { --instCounter[type]; }

ZQRC FindAttributeKVT::setColumnName(const ZQSTRING& text) {
    return setLimited(columnName_, text, "FindAttributeKVT::setColumnName");
}

ZQRC FindAttributeKVT::setQMDClass(const ZQSTRING& text) {
    return setLimited(qmdClass_, text, "FindAttributeKVT::setQMDClass");
}

// This setter and the three after it take any value and return success; they change only the
// object until create or update writes it.
ZQRC FindAttributeKVT::setLogicalOper(std::int32_t flag) {
    logicalOper_ = flag;
    return ZQRC();
}

ZQRC FindAttributeKVT::setQuotes(std::int32_t flag) {
    quotes_ = flag;
    return ZQRC();
}

ZQRC FindAttributeKVT::setFindIdentifier(findType identifier) {
    findIdentifier_ = identifier;
    return ZQRC();
}

ZQRC FindAttributeKVT::setOrderNo(std::uint32_t number) {
    orderNo_ = number;
    return ZQRC();
}

ZQRC FindAttributeKVT::create(int isNew) {
    QmdTrace trace("FindAttributeKVT::create");
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING table;
    if (ZQRC rc = qmd::controlTable(c, kTable, table); rc != 0)
        return rc.AddComment("FindAttributeKVT::create");
    // Declared before the statement, so it is destroyed after it: the bound buffers outlive the
    // statement that points at them. The other methods here keep the same order.
    OwnColumns columns(*this);
    DIRInsert insert(table);
    ZQRC rc = columns.addTo(insert);
    qmd::Statement statement(c);
    if (rc == 0) rc = SQLInsert(isNew, insert, statement);
    // 3105 keeps the duplicate's -803, by which callers tell an existing row.
    if (rc.GetSecondaryCode() == kSqlDuplicateKey)
        return qmd::duplicateKey(rc, qmd::kFindModule, "FindAttributeKVT::create", {kClass, name});
    // A failed insert left no row: update must not pretend there is one.
    if (rc == 0) stored_ = true;
    return rc;
}

ZQRC FindAttributeKVT::update() {
    QmdTrace trace("FindAttributeKVT::update");
    // Checked before the control connection is used, so an object that was neither inserted nor
    // loaded fails with 3104 without touching the database.
    if (!stored_) return findFailure(qmd::kNotStored, "FindAttributeKVT::update");
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING table;
    if (ZQRC rc = qmd::controlTable(c, kTable, table); rc != 0)
        return rc.AddComment("FindAttributeKVT::update");
    OwnColumns columns(*this);
    DIRInsert insert(table);
    ZQRC rc = columns.addTo(insert);
    qmd::Statement statement(c);
    if (rc == 0) rc = SQLUpdate(insert, statement);
    if (rc != 0) rc.AddComment("FindAttributeKVT::update");
    return rc;
}

// Binds the members of r as the targets of the fetch, so r must stay at its address until the row
// has been fetched. The single reads pass a local row, a listing the row its frame supplies.
ZQRC FindAttributeKVT::buildSelect(DIRSelect& select, FINDKVT2Cols_t& r) {
    ZQRC rc = select.addCol("columnName", r.columnName);
    if (rc == 0)
        rc = select.addCol("LogicalOper", SQL_C_SLONG, &r.logicalOper, 0, &r.logicalOperInd);
    if (rc == 0) rc = select.addCol("qmdClass", r.qmdClass);
    if (rc == 0)
        rc = select.addCol("findIdentifier", SQL_C_SLONG, &r.findIdentifier, 0,
                           &r.findIdentifierInd);
    if (rc == 0) rc = select.addCol("orderNo", SQL_C_SLONG, &r.orderNo, 0, &r.orderNoInd);
    if (rc == 0) rc = select.addCol("quotes", SQL_C_SLONG, &r.quotes, 0, &r.quotesInd);
    return rc;
}

void FindAttributeKVT::populateProxy(const FINDKVT2Cols_t& r) {
    // A NULL column leaves its field as it was.
    if (!r.columnName.isNull()) columnName_ = r.columnName.value();
    if (r.logicalOperInd != SQL_NULL_DATA) logicalOper_ = r.logicalOper;
    if (!r.qmdClass.isNull()) qmdClass_ = r.qmdClass.value();
    if (r.findIdentifierInd != SQL_NULL_DATA) findIdentifier_ = r.findIdentifier;
    // Undoes the cast made for writing: 4294967295 is stored as -1 and comes back as 4294967295.
    if (r.orderNoInd != SQL_NULL_DATA) orderNo_ = static_cast<std::uint32_t>(r.orderNo);
    if (r.quotesInd != SQL_NULL_DATA) quotes_ = r.quotes;
    stored_ = true;
}

ZQRC FindAttributeKVT::retrieveId(DIRId& wanted) {
    QmdTrace trace("FindAttributeKVT::retrieveId");
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING table;
    // A failure here is not returned at once; the steps below are skipped because rc is not 0, and
    // the common exit adds the method's name.
    ZQRC rc = qmd::controlTable(c, kTable, table);
    DIRSelect select(table, "");
    FINDKVT2Cols_t row;
    qmd::Statement statement(c);
    if (rc == 0) rc = buildSelect(select, row);
    if (rc == 0) rc = SQLSelectId(select, wanted, statement);
    if (rc != 0) return rc.AddComment("Called from FindAttributeKVT::retrieveId");
    // A result of 1 means a row. Otherwise rc tells the two cases apart: non-zero is a failed
    // fetch, returned as it is, and zero means that the id has no row.
    if (SQLFetch(select, statement, rc) == 1) {
        populateProxy(row);
        return ZQRC();
    }
    if (rc != 0) return rc;
    return notFound("FindAttributeKVT::retrieveId", wanted.toString());
}

// Loads the first row that meets the condition. The condition must hold one parameter marker for
// first and a second one exactly when second is given; missing becomes the second token of the
// 3142 failure.
ZQRC FindAttributeKVT::retrieveWhere(const ZQSTRING& where, const ZQSTRING& first,
                                     const ZQSTRING* second, const char* method,
                                     const ZQSTRING& missing) {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING table;
    ZQRC rc = qmd::controlTable(c, kTable, table);
    if (rc != 0) return rc;
    DIRSelect select(table, where);
    // Without a second text this buffer is made from an empty one and is not bound, so a condition
    // with one marker gets one parameter.
    WideParameter one(first), two(second ? *second : ZQSTRING());
    rc = addTextParameter(select, 1, one);
    if (rc == 0 && second) rc = addTextParameter(select, 2, two);
    FINDKVT2Cols_t row;
    qmd::Statement statement(c);
    if (rc == 0) rc = buildSelect(select, row);
    if (rc == 0) rc = SQLSelect(select, statement);
    if (rc != 0) return rc;
    if (SQLFetch(select, statement, rc) == 1) {
        populateProxy(row);
        return ZQRC();
    }
    if (rc != 0) return rc;
    return notFound(method, missing);
}

ZQRC FindAttributeKVT::retrieve(const ZQSTRING& qmdClass, const ZQSTRING& rowName) {
    QmdTrace trace("FindAttributeKVT::retrieve");
    // The name is bound first because its marker comes first in the condition, although the class
    // is the first argument of the method.
    return retrieveWhere(" WHERE name = ? and qmdClass = ?", rowName, &qmdClass,
                         "FindAttributeKVT::retrieve", rowName);
}

ZQRC FindAttributeKVT::retrieveLogOperator(const ZQSTRING& rowName) {
    QmdTrace trace("FindAttributeKVT::retrieveLogOperator");
    // The flag test is needed because a search attribute may bear the same name as an operator.
    return retrieveWhere(" WHERE LogicalOper = 1 and name = ?", rowName, nullptr,
                         "FindAttributeKVT::retrieveLogOperator", name);
}

ZQRC FindAttributeKVT::openListing(const ZQSTRING& where, const ZQSTRING* parameter,
                                   const char* method) {
    ZQSTRING table;
    if (ZQRC rc = qmd::controlTable(qmd::controlConnection(), kTable, table); rc != 0) {
        listing_.close();  // a new listing replaces the open one
        return rc.AddComment(method);
    }
    // Stays empty when no text is given, as the conditions without a marker need.
    std::vector<qmd::ListParameter> parameters;
    if (parameter) parameters.emplace_back(*parameter);
    return loadListed(listing_.first(
        *this, table, where, std::move(parameters),
        [this](FINDKVT2Cols_t& row, DIRSelect& select) { return buildSelect(select, row); },
        {.module = qmd::kFindModule, .method = method, .tokens = {kClass, name}}, method));
}

// Copies the row only on success, so when listNext reports the end the object still holds the last
// row listed.
ZQRC FindAttributeKVT::loadListed(ZQRC rc) {
    if (rc == 0) populateProxy(listing_.row());
    return rc;
}

ZQRC FindAttributeKVT::listFirst() {
    QmdTrace trace("FindAttributeKVT::listFirst");
    // No condition and no ORDER BY: the rows come in whatever order the database gives them.
    return openListing("", nullptr, "FindAttributeKVT::listFirst");
}

ZQRC FindAttributeKVT::listFirstByAttribute(const ZQSTRING& qmdClass) {
    QmdTrace trace("FindAttributeKVT::listFirstByAttribute");
    return openListing(" where qmdclass = ? order by orderno ", &qmdClass,
                       "FindAttributeKVT::ByAttribute");
}

ZQRC FindAttributeKVT::listFirstByLogOper() {
    QmdTrace trace("FindAttributeKVT::listFirstByLogOper");
    return openListing(" where LogicalOper = 1 order by orderno", nullptr,
                       "FindAttributeKVT::listFirstByLogOper");
}

ZQRC FindAttributeKVT::listNext() {
    QmdTrace trace("FindAttributeKVT::listNext");
    return loadListed(listing_.next(*this, {.module = qmd::kFindModule, .method = "FindAttributeKVT::ListNext"},
                                    "FindAttributeKVT::listNext"));
}

ZQRC FindAttributeKVT::deleteEntries() {
    QmdTrace trace("FindAttributeKVT::deleteEntries");
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING table;
    ZQRC rc = qmd::controlTable(c, kTable, table);
    qmd::Statement statement(c);
    // The table name is joined into the text because SQL allows no parameter marker in its place.
    // There is no condition, so attributes and operators go together.
    if (rc == 0) rc = statement.prepare("DELETE FROM " + table);
    if (rc == 0) rc = statement.execute();
    return rc;
}
