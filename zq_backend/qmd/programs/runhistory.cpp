// The run-history reads of the run tokens.
#include "runhistory.h"

#include <sqlext.h>

#include "controlsql.h"
#include "qmdfailure.h"
#include "udpinstancemodule.h"

namespace runhistory {

// Holds what one query needs between calls. The connection is a reference and comes before the
// statement because the statement is built from it, and members are initialised in the order they
// are declared.
struct Query::State {
    ZQOdbcConnect& connection = qmd::controlConnection();
    qmd::Statement statement{connection};
    // The first failure met while naming tables, preparing or binding. Once it is set, the later
    // steps skip their driver calls and the reading methods return it, so callers can chain calls
    // and check once at the end.
    ZQRC rc;
    unsigned next = 1;
    // Bound values live until the statement is released.
    std::deque<DIRId> ids;
    // These are deques because adding at the end leaves earlier elements where they are. An
    // address bound for marker 1 stays valid when markers 2 and 3 are added, while a growing
    // vector could move its elements.
    std::deque<SQLINTEGER> numbers;
    std::deque<WideParameter> texts;
};

Query::Query() : s_(std::make_unique<State>()) {}

// Defined here, where State is complete, because the unique_ptr must be able to delete it.
Query::~Query() = default;

ZQSTRING Query::table(const char* name) {
    ZQSTRING qualified;
    // After an earlier failure the name stays empty. Callers may still build their text with it,
    // since prepare() then does nothing.
    if (s_->rc == 0) s_->rc = qmd::controlTable(s_->connection, name, qualified);
    return qualified;
}

Query& Query::prepare(const ZQSTRING& text) {
    // The read-only clause goes at the very end, so the text passed in must already hold its order
    // by part.
    if (s_->rc == 0) s_->rc = s_->statement.prepare(text + s_->connection.dialect().readOnlyClause());
    return *this;
}

Query& Query::id(const DIRId& value) {
    // The copy is bound, not the argument, so the caller's id need not outlive this call.
    const DIRId& kept = s_->ids.emplace_back(value);
    if (s_->rc == 0) s_->rc = qmd::bindChars(s_->statement, s_->next, kept.getValue(), DIRId::kLength);
    ++s_->next;
    return *this;
}

Query& Query::number(long value) {
    // The value must fit SQLINTEGER, the type it is bound as.
    SQLINTEGER& kept = s_->numbers.emplace_back(static_cast<SQLINTEGER>(value));
    if (s_->rc == 0)
        s_->rc = s_->statement.bindParameter(s_->next, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                             &kept, 0, nullptr);
    ++s_->next;
    return *this;
}

Query& Query::text(const ZQSTRING& value) {
    WideParameter& kept = s_->texts.emplace_back(value);
    if (s_->rc == 0) s_->rc = kept.bind(s_->statement, s_->next, SQL_VARCHAR);
    ++s_->next;
    return *this;
}

template <class Bind>
ZQRC Query::fetchFirst(Bind&& bind, SQLLEN& indicator, bool& found, bool& delivered) {
    // Both flags are cleared first, so an early return reports no row and no value.
    found = delivered = false;
    if (s_->rc != 0) return s_->rc;
    if (ZQRC rc = bind(); rc != 0) return rc;
    ZQRC rc;
    found = s_->statement.fetch(rc) == 1;
    // A row whose column is NULL sets found but not delivered, and the caller's value keeps what
    // it held. In logReturnCode, a newest row with a NULL errorrc2 therefore gives 0 and no
    // failure.
    delivered = found && indicator != SQL_NULL_DATA;
    return rc;
}

ZQRC Query::first(long long& value, bool& found) {
    SQLBIGINT fetched = 0;
    SQLLEN indicator = 0;
    bool delivered = false;
    ZQRC rc = fetchFirst(
        [&] { return s_->statement.bindCol(1, SQL_C_SBIGINT, &fetched, 0, &indicator); }, indicator, found, delivered);
    if (delivered) value = fetched;
    return rc;
}

ZQRC Query::first(TimeStamp& value, bool& found) {
    SQL_TIMESTAMP_STRUCT fetched{};
    SQLLEN indicator = 0;
    bool delivered = false;
    ZQRC rc = fetchFirst(
        [&] {
            return s_->statement.bindCol(1, SQL_C_TYPE_TIMESTAMP, &fetched, sizeof fetched, &indicator);
        },
        indicator, found, delivered);
    if (delivered) value.fromOdbc(fetched);
    return rc;
}

ZQRC Query::first(ZQSTRING& value, std::size_t characters, bool& found) {
    WideColumn column(characters);
    bool delivered = false;
    ZQRC rc = fetchFirst([&] { return column.bind(s_->statement, 1); }, *column.indicator(), found, delivered);
    if (delivered) value = column.value();
    return rc;
}

ZQRC Query::ids(std::vector<DIRId>& out) {
    if (s_->rc != 0) return s_->rc;
    // One extra byte leaves room for the terminator. Each fetch overwrites this buffer, so the id
    // is copied into the vector before the next one.
    char id[DIRId::kLength + 1] = {};
    SQLLEN indicator = 0;
    ZQRC rc = s_->statement.bindCol(1, SQL_C_CHAR, id, sizeof id, &indicator);
    // Ids are appended to what the vector already holds, and those added before a failing fetch
    // stay in it, so check the returned code before using them.
    while (rc == 0 && s_->statement.fetch(rc) == 1) {
        DIRId& added = out.emplace_back();
        added.setValue(id);
    }
    return rc;
}

ZQSTRING newestFirst(const char* column) {
    // For schedulets this gives " order by case when schedulets is null then 1 else 0 end,
    // schedulets desc". The name goes into the SQL as it stands, so pass only fixed column names.
    return ZQSTRING(" order by case when ") + column + " is null then 1 else 0 end, " + column + " desc";
}

namespace {

ZQRC noEdition(const char* method) {
    return qmd::failure(qmd::kNoEdition, udpinstance::kModule, method);
}

// The newest log row's column of the step's name and the edition.
void prepareLog(Query& query, const char* column, const ZQSTRING& stepName, long edition) {
    // The column is part of the text, since a marker cannot stand for a column name. The name and
    // the edition are bound in the order of their markers.
    const ZQSTRING logmsgs = query.table("logmsgs");
    query.prepare(ZQSTRING("SELECT ") + column + " FROM " + logmsgs +
                  " where msgbvname = ? and msgbenumber = ?" + newestFirst("msgtimestamp"))
        .text(stepName)
        .number(edition);
}

}  // namespace

long currentEdition(const DIRId& stepId, ZQRC& rc) {
    Query query;
    const ZQSTRING edition = query.table("edition");
    query.prepare("SELECT editionnumber FROM " + edition +
                  " where businessviewid = ? and status = 4" + newestFirst("schedulets"))
        .id(stepId);
    long long number = 0;
    bool found = false;
    rc = query.first(number, found);
    // Only a query that worked but found no row becomes the no-edition failure; another failure
    // keeps its own code. The number returned is then 0, so callers must look at rc first.
    if (rc == 0 && !found) rc = noEdition("BusinessView::getCurrentEdition");
    return static_cast<long>(number);
}

ZQRC feedingSteps(const DIRId& stepId, std::vector<DIRId>& ids) {
    Query query;
    const ZQSTRING steps = query.table("businessview");
    const ZQSTRING relationship = query.table("relationship");
    // Read it from the inside out: the tables the step reads, the steps that write one of them,
    // then those steps without the step itself. If S reads T1 and T2 and A writes both, A still
    // comes once, because IN tests membership and does not join. The id is bound twice, first for
    // the exclusion and then for the input tables.
    query.prepare("SELECT rztid FROM " + steps + " WHERE rztid <> ? AND rztid IN (SELECT source_rztid FROM " +
                  relationship +
                  " WHERE relation_name IN ('BV_TO_Output_DR', 'BV_TO_UDPManagedDR') AND target_rztid IN"
                  " (SELECT target_rztid FROM " + relationship +
                  " WHERE relation_name = 'BV_TO_Input_DR' AND source_rztid = ?)) ORDER BY rztid")
        .id(stepId)
        .id(stepId);
    return query.ids(ids);
}

long logReturnCode(const ZQSTRING& stepName, long edition, ZQRC& rc) {
    Query query;
    prepareLog(query, "errorrc2", stepName, edition);
    long long value = 0;
    bool found = false;
    rc = query.first(value, found);
    if (rc == 0 && !found) rc = noEdition("BusinessView::getRC2Logmsgs");
    return static_cast<long>(value);
}

ZQSTRING logSystemMessage(const ZQSTRING& stepName, long edition, ZQRC& rc) {
    Query query;
    prepareLog(query, "errorsystemmsg", stepName, edition);
    ZQSTRING value;
    bool found = false;
    rc = query.first(value, 32699, found);
    if (rc == 0 && !found) rc = noEdition("BusinessView::getRC2SystemMsgLogmsgs");
    return value;
}

}  // namespace runhistory
