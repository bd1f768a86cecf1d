/*
 * Reads and writes the rows of prefix.PROGTYPE, each a type text, a number and a delimiter,
 * through an object that holds one row at a time. create and update share writeRow, and the
 * retrieves by id, text and number share retrieveWhere. A list is opened by listFirst and
 * continued by listNext, with the cursor and its row buffer kept in the object between the calls.
 * Each load goes through populateProxy, which marks the object valid; update refuses to run
 * without that mark.
 */
#include "ProgType.h"

#include "ZQConfiguration.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "textbinding.h"
#include "storedtext.h"

namespace {

// Evaluated during static initialization, which makes the kind known for retrieval before a
// ProgType is constructed at run time.
const bool registered = DIRBase::registerKind<ProgType>(DIRBase::ProgTypeType);

constexpr const char* kModule = "QMDPUDPT";
constexpr const char* kClass = "ProgType";
constexpr std::size_t kTextChars = 100;

// The enumerators are positions. kSpecs, the value list in writeRow and the lookups in
// populateProxy all follow this order, so a new column has to be added in the same place in each;
// kCount stays last because it sizes kSpecs.
enum Column : int { programType, progNum, delimiter, kCount };

constexpr rowcol::Spec kSpecs[kCount] = {
    {.name = "programType", .form = rowcol::Form::Text, .width = 100},
    {.name = "progNum", .form = rowcol::Form::Integer},
    {.name = "delimiter", .form = rowcol::Form::Text, .width = 100},
};

ZQSTRING table() { return ZQConfiguration::getPrefix() + ".PROGTYPE"; }

// Sets field to text of at most 100 characters; 3110 otherwise.
ZQRC setLimited(ZQSTRING& field, const ZQSTRING& text, const char* column, const char* method) {
    // A text of 100 characters passes and one of 101 is refused, matching the column width in
    // kSpecs. On refusal the field keeps its earlier value, and the failure names the column.
    if (text.length() > kTextChars || !qmd::isStorableText(text))
        return qmd::failure(qmd::kTooLong, kModule, method, {column, kClass});
    field = text;
    return ZQRC();
}

}  // namespace

PTypeKVT2Cols_t::PTypeKVT2Cols_t() : RowBuffer(kSpecs) {}

// The type is assigned before the instance counter is raised, since the destructor lowers the
// counter under that same index.
ProgType::ProgType() : definitions(this, "UDP_TO_ProgType", 1, ProgFuncType, 0) {
    (void)registered;
    type = ProgTypeType;
    longDescription.setName("PTYPEDesc");
    ++instCounter[type];
}

ProgType::~ProgType() { --instCounter[type]; }

ZQRC ProgType::setProgramType(const ZQSTRING& inputType) {
    return setLimited(programType, inputType, "programType", "ProgType::setProgramType");
}

ZQRC ProgType::setProgNum(std::int32_t inputNum) {
    progNum = inputNum;
    return ZQRC();
}

ZQRC ProgType::setDelimiter(const ZQSTRING& inputDel) {
    return setLimited(delimiter, inputDel, "delimiter", "ProgType::setDelimiter");
}

// The values are matched to kSpecs by position, not by name. isNew reaches the insert alone and is
// ignored for an update.
ZQRC ProgType::writeRow(int isNew, bool asUpdate) {
    const rowcol::Values values = {programType, long{progNum}, delimiter};
    DIRInsert insert(table());
    rowcol::WrittenRow written(kSpecs, values);
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    return asUpdate ? SQLUpdate(insert, statement) : SQLInsert(isNew, insert, statement);
}

// A failed insert leaves valid as it was, and its outcome passes through duplicateKey together
// with the class and the object's name.
ZQRC ProgType::create(int isNew) {
    const ZQRC rc = writeRow(isNew, false);
    // Only a row that is there may be updated.
    if (rc != 0) return qmd::duplicateKey(rc, kModule, "ProgType::create", {kClass, name});
    valid = 1;
    return rc;
}

ZQRC ProgType::update() {
    if (valid == 0)
        return qmd::failure(qmd::kNotStored, kModule, "ProgType::update", {kClass, name});
    return writeRow(0, true);
}

ZQRC ProgType::buildSelect(DIRSelect& sparm, PTypeKVT2Cols_t& PTypeCols) {
    ZQRC rc = PTypeCols.addTo(sparm);
    if (rc != 0) rc.AddComment("ProgType::buildSelect");
    return rc;
}

// Copies the fetched buffer into the fields, skipping a column whose captured value has index 0,
// which stands for no value. Setting valid here is what allows update after a retrieve or a list
// step.
void ProgType::populateProxy(const PTypeKVT2Cols_t& PTypeCols) {
    const rowcol::Values v = PTypeCols.capture();
    if (v[Column::programType].index() != 0) programType = rowcol::text(v[Column::programType]);
    if (v[Column::progNum].index() != 0)
        progNum = static_cast<std::int32_t>(rowcol::number(v[Column::progNum]));
    if (v[Column::delimiter].index() != 0) delimiter = rowcol::text(v[Column::delimiter]);
    valid = 1;
}

// Runs one select for a single row on a statement of its own, apart from the object's open list.
// With byId the id supplies the condition; with null the caller's select already carries it. The
// two method names differ on purpose of use: method labels database errors, notFoundMethod the
// failure for a missing row.
ZQRC ProgType::retrieveWhere(DIRSelect& select, DIRId* byId, const ZQSTRING& token,
                             const char* method, const char* notFoundMethod) {
    // Cleared first, so a retrieve that fails at any later step leaves an object that update
    // refuses.
    valid = 0;
    qmd::Statement cursor(qmd::controlConnection());
    PTypeKVT2Cols_t cols;
    ZQRC rc = buildSelect(select, cols);
    if (rc == 0) rc = byId ? SQLSelectId(select, *byId, cursor) : SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment(method);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc.AddComment(method);
        return qmd::failure(qmd::kNotFound, kModule, notFoundMethod, {kClass, token});
    }
    populateProxy(cols);
    // A description read for the row held before must not be answered for this one; it is read
    // again when next asked for.
    longDescription.unload();
    return rc;
}

ZQRC ProgType::retrieveId(DIRId& ID) {
    DIRSelect select(table(), "");
    return retrieveWhere(select, &ID, ID.toString(), "ProgType::retrieveId",
                         "ProgType::RetrieveId");
}

ZQRC ProgType::retrieveProgramType(const ZQSTRING& programtype) {
    DIRSelect select(table(), " WHERE programtype = ?");
    WideParameter text(programtype);
    (void)select.addParm(1, text, SQL_VARCHAR, kTextChars + 1);
    return retrieveWhere(select, nullptr, name, "ProgType::retrieveProgramType",
                         "ProgType::RetrieveProgramType");
}

ZQRC ProgType::retrieveProgramNum(std::int32_t programN) {
    DIRSelect select(table(), " WHERE prognum = ?");
    // The statement is given the address of this variable, and ODBC reads it when the statement is
    // executed. It therefore has to live until retrieveWhere returns.
    SQLINTEGER number = programN;
    (void)select.addParm(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &number, 0, nullptr);
    return retrieveWhere(select, nullptr, name, "ProgType::retrieveProgramNum",
                         "ProgType::RetrieveProgramNum");
}

// Opens a list without a condition and loads its first row. An empty table ends in the not-found
// failure with the row buffer released, while a database error is returned as it came.
ZQRC ProgType::listFirst() {
    constexpr const char* kMethod = " ProgType::listFirst";
    if (!listRow) listRow = std::make_unique<PTypeKVT2Cols_t>();
    // Allocated on the heap and handed over to the list, because the select must outlive this
    // call: listNext goes on fetching through it into listRow.
    auto select = std::make_unique<DIRSelect>(table(), "");
    (void)buildSelect(*select, *listRow);  // recording columns cannot fail
    if (ZQRC rc = list.open(std::move(select)); rc != 0) return rc.AddComment(kMethod);
    ZQRC rc;
    if (list.next(*this, rc) != 1) {
        if (rc != 0) return rc;
        listRow.reset();
        return qmd::failure(qmd::kNotFound, kModule, kMethod, {" ProgType", name});
    }
    populateProxy(*listRow);
    longDescription.unload();
    return rc;
}

// Needs a list opened by listFirst. The two guards tell apart a list that is not open and one
// whose row buffer is gone, as it is once the end has been reached.
ZQRC ProgType::listNext() {
    constexpr const char* kMethod = "ProgType::listNext";
    if (!list.isOpen()) return qmd::failure(qmd::kNoListing, kModule, kMethod);
    if (!listRow) return qmd::failure(qmd::kNoListCursorBuffer, kModule, kMethod);
    definitions.unload();  // the definitions of the previous row are read again
    ZQRC rc;
    if (list.next(*this, rc) != 1) {
        if (rc != 0) return rc;
        // Releasing the buffer at the end keeps a further call from loading the last row a second
        // time: the guards above stop it before any fetch.
        listRow.reset();
        return qmd::failure(qmd::kNotFound, kModule, "ProgType::ListNext");
    }
    populateProxy(*listRow);
    longDescription.unload();
    return rc;
}
