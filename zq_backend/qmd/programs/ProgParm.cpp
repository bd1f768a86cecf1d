// One parameter: the record, its value forms and its life cycle.
#include "ProgParm.h"

#include "ZQConfiguration.h"
#include "controlsql.h"
#include "irsecrets.h"
#include "progparmcolumns.h"
#include "progrelations.h"
#include "qmdfailure.h"
#include "storedtext.h"

namespace {

// The initializer runs during static initialization, so the kind is registered before any ProgParm
// is built at run time. The constructor mentions the constant so that it counts as used.
const bool registered = DIRBase::registerKind<ProgParm>(DIRBase::ProgParmType);

using namespace progparmcol;

}  // namespace

PARMKVT2Cols_t::PARMKVT2Cols_t() : RowBuffer(progparmcol::specs()) {}

// The three owner relations differ in relation name and owner type; validateRelationships later
// checks that at most one of them has entries. The two long texts get their names here, and
// longValue also gets this object as its owner.
ProgParm::ProgParm()
    : definitionRel(this, progrel::kParmOfDefinition, 1, ProgFuncType, 1),
      trigFuncRel(this, progrel::kParmOfTrigFunc, 1, TrigFuncType, 1),
      aggreFuncRel(this, progrel::kParmOfAggreFunc, 1, AggreFuncType, 1) {
    (void)registered;
    // Must be set before the counter is raised: the destructor lowers the slot of the same type,
    // so both have to index the same entry.
    type = ProgParmType;
    longDescription.setName("PARMDesc");
    longValue.setName("parmDataXLong");
    longValue.setOwner(this);
    ++instCounter[type];
}

ProgParm::~ProgParm() { --instCounter[type]; }

ZQRC ProgParm::setOrderNo(std::int32_t inputNo) {
    orderNo = inputNo;
    return ZQRC();
}

ZQRC ProgParm::setZQProgKey(bool key) {
    progKey = key ? 1 : 0;
    return ZQRC();
}

ZQRC ProgParm::setParmDataType(parmType inputType) {
    dataType = inputType;
    return ZQRC();
}

// Keeps the value in one of two places. A text of exactly 3000 characters goes to parmDataLong,
// one of 3001 to longValue, and the other place is emptied in either case. Nothing is written to
// the database here.
ZQRC ProgParm::setParmData(const ZQSTRING& inputData) {
    if (inputData.length() <= kShortValueChars) {
        parmDataLong = inputData;
        // A long value set in memory, or one a stored parameter may hold, is
        // emptied: the next create or update deletes its row. A new parameter
        // that never had one runs no statement for it.
        if (valid != 0 || longValue.isChanged()) longValue.clear();
        return ZQRC();
    }
    longValue.setValue(inputData);
    // getParmData answers parmDataLong first, so a short value left standing would hide the new
    // long one.
    parmDataLong.clear();
    return ZQRC();
}

ZQSTRING ProgParm::getParmData() {
    if (!parmDataLong.empty()) return parmDataLong;
    ZQRC rc;
    return longValue.getValue(rc);  // a failed read answers the empty text
}

// Success with empty bytes means there is nothing to encipher: another data type, or no short
// value. The limit follows from the column: 74 units and the closing zero unit are 75 units of two
// bytes, which is 150 bytes.
ZQRC ProgParm::passwordBytes(std::string& bytes, const char* method) {
    bytes.clear();
    if (dataType != PASSWORD || parmDataLong.empty()) return ZQRC();
    // Refused before enciphering: its form would not fit the column. The
    // failure names the parameter, never the value.
    if (parmDataLong.length() > kPasswordUnits || !qmd::isStorableText(parmDataLong))
        return qmd::failure(qmd::kTooLong, kParmModule, method, {"parmData", kParmClass});
    return irsecret::encipher(parmDataLong, bytes, method, {kParmModule, kParmClass, name});
}

// Builds the column values in the positions given by Column. Both checks that can refuse the
// value, password and long text, come before values is touched, so a refused parameter leaves the
// caller's values as they were.
ZQRC ProgParm::rowValues(rowcol::Values& values, const char* method) {
    std::string password;
    if (ZQRC rc = passwordBytes(password, method); rc != 0) return rc;
    // A long value too long for its text is refused before the row is written.
    ZQRC held;  // a changed value is in memory: nothing is read
    if (longValue.isChanged())
        if (ZQRC rc = DIRString::checkLength(longValue.getValue(held), longValue.getName());
            rc != 0)
            return rc;
    values.assign(kCount, {});
    values[Column::orderNo] = long{orderNo};
    values[Column::parmData] = parmData;
    values[Column::ZQProgKey] = long{progKey};
    // For a PASSWORD this column is written empty, so the clear text stays out of it; the
    // enciphered bytes go to BinaryPassword instead.
    values[Column::parmDataLong] = dataType == PASSWORD ? ZQSTRING() : parmDataLong;
    values[Column::BinaryPassword] = std::move(password);
    values[Column::parmDataType] = parmTypeToString(dataType);
    // One number carries the three flags: success adds 1, failure 2 and completion 4, so success
    // with completion is stored as 5. populateProxy takes it apart again.
    values[Column::notifyCondition] = long{conditionBits()};
    return ZQRC();
}

// The part create and update share. Validation and enciphering run before a statement is opened,
// so a refused value costs no database work. isNew has a meaning for the insert alone; update
// passes 0.
ZQRC ProgParm::writeRow(int isNew, bool asUpdate, const char* method) {
    if (ZQRC rc = validateAttributes(); rc != 0) return rc.AddComment(method);
    rowcol::Values values;
    if (ZQRC rc = rowValues(values, method); rc != 0) return rc;
    DIRInsert insert(table());
    rowcol::WrittenRow written(specs(), values);
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    return asUpdate ? SQLUpdate(insert, statement) : SQLInsert(isNew, insert, statement);
}

// The row goes first and the long value second, and valid is set after both have succeeded. If
// storing the long value fails, the row has already been inserted and is not removed here; undoing
// it is left to the caller.
ZQRC ProgParm::create(bool isNew) {
    constexpr const char* kMethod = "ProgParm::create";
    ZQRC rc = writeRow(isNew ? 1 : 0, false, kMethod);
    if (rc != 0) return qmd::duplicateKey(rc, kParmModule, kMethod, {kParmClass, name});
    if (rc = longValue.store(); rc != 0) return rc.AddComment(kMethod);
    valid = 1;
    return rc;
}

// Needs valid, which a successful create or a load sets and a failed retrieveId leaves at 0. The
// long value is stored after the row, which is also when one emptied by setParmData loses its own
// row.
ZQRC ProgParm::update() {
    constexpr const char* kMethod = "ProgParm::update";
    if (valid == 0) return qmd::failure(qmd::kNotStored, kParmModule, kMethod, {kParmClass, name});
    if (ZQRC rc = writeRow(0, true, kMethod); rc != 0) return rc;
    ZQRC rc = longValue.store();
    if (rc != 0) rc.AddComment("ProgParm::update - parmDataXLong");
    return rc;
}

// One object can be loaded with row after row. Without the unload, the long texts read for the
// previous row would be answered for the new one.
void ProgParm::forgetLoaded() {
    longDescription.unload();
    longValue.unload();
}

void ProgParm::populateProxy(const PARMKVT2Cols_t& cols) {
    const rowcol::Values v = cols.capture();
    // Index 0 is the alternative of a column that came without a value; such a column is not
    // converted.
    auto isSet = [&](Column c) { return v[c].index() != 0; };
    if (isSet(Column::orderNo))
        orderNo = static_cast<std::int32_t>(rowcol::number(v[Column::orderNo]));
    if (isSet(Column::parmData)) parmData = rowcol::text(v[Column::parmData]);
    if (isSet(Column::ZQProgKey)) progKey = static_cast<int>(rowcol::number(v[Column::ZQProgKey]));
    if (isSet(Column::parmDataLong)) parmDataLong = rowcol::text(v[Column::parmDataLong]);
    if (isSet(Column::parmDataType))
        dataType = static_cast<parmType>(
            enumTable::enumFromString(zqenum::parmType, rowcol::text(v[Column::parmDataType]), 0));
    // Has to follow the parmDataLong column: rowValues writes that column empty for a password,
    // and the deciphered text then takes its place in the field.
    const std::string password = rowcol::bytes(v[Column::BinaryPassword]);
    if (!password.empty()) {
        ZQSTRING text;
        // A value that cannot be deciphered (no key) reads back empty.
        if (irsecret::decipher(password, text, "ProgParm::populateProxy",
                               {kParmModule, kParmClass, name}) == 0)
            parmDataLong = text;
    }
    if (isSet(Column::notifyCondition)) {
        // The reverse of conditionBits: 5 gives success 1, failure 0 and completion 1.
        const long bits = rowcol::number(v[Column::notifyCondition]);
        success = (bits & 1) ? 1 : 0;
        failure = (bits & 2) ? 1 : 0;
        completion = (bits & 4) ? 1 : 0;
    }
    forgetLoaded();
    valid = 1;
}

// valid drops to 0 before anything can fail, so after an unsuccessful retrieve update refuses to
// write instead of working on the fields of an earlier row.
ZQRC ProgParm::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "ProgParm::retrieveId";
    valid = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(table(), "");
    PARMKVT2Cols_t cols;
    ZQRC rc = cols.addTo(select, selectOrder());
    if (rc == 0) rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    // Anything but 1 means no row was delivered; rc then tells a database error, passed on as it
    // is, from an id that does not exist.
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kParmModule, kMethod, {kParmClass, ID.toString()});
    }
    populateProxy(cols);
    return rc;
}

// Counts kinds of owner, not owners. Two program definitions give 1 and pass, a definition and a
// triggered program give 2 and fail, and no owner at all gives 0 and passes, as a system keyword
// needs. A relation that cannot be read ends the check with its error.
ZQRC ProgParm::validateRelationships() {
    int kinds = 0;
    for (RelationCollectionBase* owners : {static_cast<RelationCollectionBase*>(&definitionRel),
                                           static_cast<RelationCollectionBase*>(&trigFuncRel),
                                           static_cast<RelationCollectionBase*>(&aggreFuncRel)}) {
        ZQRC rc;
        const int n = owners->entries(rc);
        if (rc != 0) return rc;
        if (n > 0) ++kinds;
    }
    if (kinds > 1)
        return qmd::failure(qmd::kParmOwnerKinds, kParmModule, "ProgParm::validateRelationships",
                            {name});
    return ZQRC();
}

ZQSTRING ProgParm::parmTypeToString(long value) {
    return enumTable::enumToString(zqenum::parmType, value, 1);
}

// A negative answer of the lookup becomes 0, which is no enumerator of parmType since NUMERIC
// starts at 1; callers can test for 0.
parmType ProgParm::parmTypeFromString(const ZQSTRING& enumString) {
    const long value = enumTable::enumFromString(zqenum::parmType, enumString, 1);
    return static_cast<parmType>(value < 0 ? 0 : value);
}

// Starts the walk over the type texts afresh. The position is a member, so listNextParmType
// continues from here and two walks on one object would disturb each other.
ZQSTRING ProgParm::listFirstParmType() {
    typePosition = enumIterator();
    return enumTable::listFirst(zqenum::parmType, typePosition);
}

ZQSTRING ProgParm::listNextParmType() {
    return enumTable::listNext(zqenum::parmType, typePosition);
}
