// The creators of the constraint classes and the constraint comment: one
// ALTER TABLE ... ADD CONSTRAINT per class, names delimited, the comment
// only after the ALTER succeeded.
#include <string>

#include "comref.h"
#include "constraints.h"
#include "oleauto.h"
#include "properties.h"
#include "statementtext.h"
#include "tablespace.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::Variant;
using mgmtprov::wmiTrace;

// Builds and runs the ALTER TABLE statement that creates a constraint, then sets its comment.
// wmiCreateConstraint picks a creator by the instance's class; the creator reads the properties
// through a Reader, lets head() write the common beginning, appends its own clause and passes the
// text to run(). Every property is read and checked before the statement runs, so a refused one
// leaves the database untouched. Creators return S_OK even then: the outcome is in the error
// record.
constexpr uint32_t kTraceCreateCheck = 0x1BC0001D;
constexpr uint32_t kTraceCreateReferential = 0x1BC00020;
constexpr uint32_t kTraceCreateUnique = 0x1BC00021;
constexpr size_t kNameBytes = 128, kCommentBytes = 256, kConditionBytes = 65536;
// Room for 128 bytes and a terminator; columns() converts into one byte less than this.
constexpr size_t kColumnBytes = 129;

// Reads a text property; false (an error in err) when a required one is
// absent or any is too long for its buffer.
class Reader {
public:
    // Keeps a plain pointer and references without owning them, so a Reader must not outlive the
    // call that made it.
    Reader(IWbemClassObject* o, const char16_t* operation, struct sqlca& ca, wmiErrorRecord& err)
        : o_(o), operation_(operation), ca_(ca), err_(err) {}

    bool text(const char16_t* property, size_t room, bool required, std::string& out, bool* present = nullptr) {
        std::string buffer(room, '\0');
        const wmiStringProperty state = wmiGetStringPropertyEx(o_, property, buffer.data(), room);
        // Lets a caller tell an absent property from an empty one, since `out` is left untouched
        // when the property is absent.
        if (present) *present = state == wmiStringProperty::Present;
        if (state == wmiStringProperty::TooLong) return refuse(property);
        if (state == wmiStringProperty::Absent) {
            if (required) wmiRecordMissingProperty(err_, ca_, operation_, property);
            return !required;
        }
        // Cuts the text at its terminator; the buffer itself is `room` bytes long and padded with
        // zeros.
        out = buffer.c_str();
        return true;
    }

    // A string array as "(A,B)", each name delimited; "" when absent and
    // not required.
    bool columns(const char16_t* property, bool required, std::string& out) {
        SAFEARRAY* array = nullptr;
        if (!wmiGetArrayProperty(o_, property, &array)) {
            if (required) wmiRecordMissingProperty(err_, ca_, operation_, property);
            return !required;
        }
        LONG lower = 0, upper = -1;
        HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
        if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
        std::string list;
        for (LONG i = lower; SUCCEEDED(hr) && i <= upper; ++i) {
            BSTR element = nullptr;
            hr = SafeArrayGetElement(array, &i, &element);
            if (FAILED(hr)) break;
            char name[kColumnBytes] = {};
            const UINT length = SysStringLen(element);
            // The conversion returns 0 when the name does not fit, so an overlong name takes the
            // same way out as an empty one and is never shortened.
            const int n = length ? WideCharToMultiByte(CP_ACP, 0, element, int(length), name, int(sizeof name - 1),
                                                       nullptr, nullptr)
                                 : 0;
            SysFreeString(element);
            // The error code ends the loop through its condition, and the array is still
            // destroyed. Names A and B grow the list as ("A" and then ("A","B", with the closing
            // parenthesis added at the end.
            if (n <= 0) hr = E_INVALIDARG;  // empty or too long: it would name another column
            else list += (list.empty() ? "(" : ",") + wmiSqlDelimited(std::string(name, size_t(n)));
        }
        SafeArrayDestroy(array);
        // An array that is present but has no elements is refused even when the property is
        // optional.
        if (FAILED(hr) || list.empty()) return refuse(property);
        out = list + ")";
        return true;
    }

    // Returns false so that a reader method can record the error and leave in one statement.
    bool refuse(const std::u16string& parameter) {
        wmiRecordParameterError(err_, ca_, operation_, parameter);
        return false;
    }

    IWbemClassObject* object() const { return o_; }
    const char16_t* operation() const { return operation_; }
    struct sqlca& ca() { return ca_; }
    wmiErrorRecord& err() { return err_; }

private:
    IWbemClassObject* o_;
    const char16_t* operation_;
    struct sqlca& ca_;
    wmiErrorRecord& err_;
};

// The common head "ALTER TABLE t ADD CONSTRAINT c" and the table as written.
bool head(Reader& r, size_t tableRoom, std::string& text, std::string& table, std::string& name) {
    std::string schema, tableName;
    bool hasSchema = false;
    if (!r.text(u"Name", kNameBytes, true, name) || !r.text(u"TableName", tableRoom, true, tableName) ||
        !r.text(u"TableSchema", kNameBytes, false, schema, &hasSchema))
        return false;
    // A comment too long for its buffer is refused before anything runs.
    std::string comment;
    // The text read here is dropped. wmiCommentConstraint reads the property again with the same
    // kCommentBytes limit, and the two must stay equal, or the ALTER could run before its comment
    // is refused.
    if (!r.text(u"Comment", kCommentBytes, false, comment)) return false;
    // With TableSchema present, a full stop in TableName belongs to the table's name. Without it,
    // the whole name goes to wmiSqlDelimitedQualified.
    table = hasSchema ? wmiSqlDelimited(schema) + "." + wmiSqlDelimited(tableName)
                      : wmiSqlDelimitedQualified(tableName);
    text = "ALTER TABLE " + table + " ADD CONSTRAINT " + wmiSqlDelimited(name);
    return true;
}

// The ALTER, then the comment when it succeeded.
void run(Reader& r, const std::string& text, const std::string& table, const std::string& name,
         const char16_t* property) {
    // `property` is the one that a failure of the ALTER is reported under. The comment is optional
    // here, so an instance without Comment ends quietly.
    wmiRunStatement(text, r.operation(), property, r.ca(), r.err());
    if (!wmiHoldsError(r.err()))
        wmiCommentConstraint(table, name, r.object(), r.operation(), false, r.ca(), r.err());
}

HRESULT createUnique(IWbemClassObject* o, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceCreateUnique);
    Reader r(o, u"CreateUniqueConstraint", ca, err);
    std::string text, table, name, columns;
    if (!head(r, 258, text, table, name) || !r.columns(u"ColumnName", true, columns)) return trace.result(S_OK);
    BYTE type = 0;
    // Only an upper-case 'P' makes a primary key; a missing Type or another value makes a UNIQUE
    // constraint.
    const bool primary = wmiGetByteProperty(o, u"Type", &type) && type == 'P';
    run(r, text + (primary ? " PRIMARY KEY " : " UNIQUE ") + columns, table, name, u"ColumnName");
    return trace.result(S_OK);
}

HRESULT createCheck(IWbemClassObject* o, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceCreateCheck);
    Reader r(o, u"CreateCheckConstraint", ca, err);
    std::string text, table, name, condition;
    if (!head(r, 258, text, table, name) || !r.text(u"CheckCondition", kConditionBytes, true, condition))
        return trace.result(S_OK);
    // The condition enters the statement as it was written, neither delimited nor quoted, so
    // wmiSqlOneClause has to accept it before the text is put between the parentheses.
    if (!wmiSqlOneClause(condition)) {
        r.refuse(u"CheckCondition");
        return trace.result(S_OK);
    }
    run(r, text + " CHECK (" + condition + ")", table, name, u"CheckCondition");
    return trace.result(S_OK);
}

// A rule character as its clause; false for another (lower case too).
bool ruleClause(Reader& r, const char16_t* property, const char* codes, const char* const* clauses,
                std::string& out) {
    // `codes` and `clauses` run in parallel: for OnDelete, 'C' is at index 2 of "ARCN" and appends
    // " ON DELETE CASCADE". An absent property appends nothing and leaves the rule to the
    // database's default.
    BYTE code = 0;
    if (!wmiGetByteProperty(r.object(), property, &code)) return true;
    for (int i = 0; codes[i]; ++i)
        if (BYTE(codes[i]) == code) {
            out += clauses[i];
            return true;
        }
    // The refused value is reported with its property, as in OnDelete=x.
    return r.refuse(std::u16string(property) + u"=" + char16_t(code));
}

HRESULT createReferential(IWbemClassObject* o, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceCreateReferential);
    Reader r(o, u"CreateReferentialConstraint", ca, err);
    std::string text, table, name, columns, refTable, refSchema, refColumns;
    bool hasRefSchema = false;
    if (!head(r, 129, text, table, name) || !r.columns(u"ColumnName", true, columns) ||
        !r.text(u"RefTableName", 129, true, refTable) ||
        !r.text(u"RefTableSchema", kNameBytes, false, refSchema, &hasRefSchema) ||
        !r.columns(u"RefColumnName", false, refColumns))
        return trace.result(S_OK);
    text += " FOREIGN KEY " + columns + " REFERENCES " +
            (hasRefSchema ? wmiSqlDelimited(refSchema) + "." + wmiSqlDelimited(refTable)
                          : wmiSqlDelimitedQualified(refTable));
    // Without column names the clause names only the parent table, which SQL reads as its primary
    // key.
    if (!refColumns.empty()) text += " " + refColumns;
    // The order must match the code letters "ARCN" and "AR" passed to ruleClause below.
    const char* const onDelete[] = {" ON DELETE NO ACTION", " ON DELETE RESTRICT", " ON DELETE CASCADE",
                                    " ON DELETE SET NULL"};
    const char* const onUpdate[] = {" ON UPDATE NO ACTION", " ON UPDATE RESTRICT"};
    // OnDelete is appended before OnUpdate; if either is refused, the text built so far is
    // discarded unrun.
    if (!ruleClause(r, u"OnDelete", "ARCN", onDelete, text) || !ruleClause(r, u"OnUpdate", "AR", onUpdate, text))
        return trace.result(S_OK);
    run(r, text, table, name, u"RefTableName");
    return trace.result(S_OK);
}

}  // namespace

HRESULT wmiCreateConstraint(IWbemClassObject* instance, struct sqlca& ca, wmiErrorRecord& err) {
    char className[64] = {};
    (void)wmiGetStringPropertyEx(instance, u"__Class", className, sizeof className);
    const std::string name = className;
    // Compares without regard to case, as WMI does with class names.
    auto same = [&](const char* other) {
        if (name.size() != std::char_traits<char>::length(other)) return false;
        for (size_t i = 0; i < name.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(other[i])))
                return false;
        return true;
    };
    if (same("JQZKVT_UniqueConstraint")) return createUnique(instance, ca, err);
    if (same("JQZKVT_CheckConstraint")) return createCheck(instance, ca, err);
    if (same("JQZKVT_ReferentialConstraint")) return createReferential(instance, ca, err);
    // An unknown class is the one failure told by the return value; nothing is written to err.
    return WBEM_E_INVALID_PARAMETER;
}

// `table` must already be delimited, as head() writes it, while `name` is still plain and is
// delimited here. A null carrier counts as one without Comment, which is an error only when
// `required` is set.
void wmiCommentConstraint(const std::string& table, const std::string& name, IWbemClassObject* carrier,
                          const char16_t* operation, bool required, struct sqlca& ca, wmiErrorRecord& err) {
    char comment[kCommentBytes] = {};
    switch (carrier ? wmiGetStringPropertyEx(carrier, u"Comment", comment, sizeof comment)
                    : wmiStringProperty::Absent) {
        case wmiStringProperty::Absent:
            if (required) wmiRecordParameterError(err, ca, operation, u"Comment=(null)");
            return;
        case wmiStringProperty::TooLong: wmiRecordParameterError(err, ca, operation, u"Comment"); return;
        // An empty Comment counts as present, so the statement runs with an empty literal and
        // clears the comment.
        case wmiStringProperty::Present: break;
    }
    wmiRunStatement("COMMENT ON CONSTRAINT " + table + "." + wmiSqlDelimited(name) + " IS " + wmiSqlLiteral(comment),
                    operation, u"Comment", ca, err);
}
