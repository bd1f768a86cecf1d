// Export of a query's rows into a DEL file on the calling thread's current
// CLI connection: character values quoted, numbers as text (DECIMAL with
// its scale), dates and times as the store's ISO texts, NULL empty.
#include <string>
#include <vector>

#include "delformat.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"
#include "sqlu.h"
#include "utilitycommon.h"
#include "utilityfiles.h"

namespace kvt::app {

namespace {

// A decimal's text with exactly its scale's digits after the point (a
// text in another form, or with more digits, stays as it is), then the
// file's decimal point.
std::string decimalText(std::string text, SQLSMALLINT scale, char point) {
    // A text with an exponent, or a scale of 0, gets no padding. With scale 4, "12.5" has its
    // point at index 2 and one digit after it, so three zeros follow: "12.5000". With scale 2, "7"
    // first gains a point and then two zeros: "7.00".
    if (text.find_first_of("eE") == std::string::npos && scale > 0) {
        size_t dot = text.find('.');
        if (dot == std::string::npos) {
            dot = text.size();
            text += '.';
        }
        const size_t digits = text.size() - dot - 1;
        if (digits < static_cast<size_t>(scale)) text.append(static_cast<size_t>(scale) - digits, '0');
    }
    // This runs last because the search and the padding above look for '.'. With a comma as the
    // point, "12.50" becomes "12,50".
    if (point != '.')
        for (char& c : text)
            if (c == '.') c = point;
    return text;
}

// The statement of the export, freed at the end.
class Query {
public:
    explicit Query(SQLHDBC dbc) : m_dbc(dbc) {}
    ~Query() {
        if (m_stmt) SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    }
    // The object owns m_stmt; a copy would free the same handle a second time.
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Call this once per object: it fills m_stmt and appends to m_columns without clearing either
    // first. fetch and value need the executed statement, and the column shapes found here decide
    // how writeRows writes the values.
    Outcome run(const std::string& sql) {
        // Without a statement handle the diagnostics can come from the connection alone, hence the
        // null handle here and failure() further down.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt))) return cliFailure(m_dbc, SQL_NULL_HSTMT);
        SQLCHAR* text = reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str()));
        if (!SQL_SUCCEEDED(SQLExecDirect(m_stmt, text, static_cast<SQLINTEGER>(sql.size())))) return failure();
        SQLSMALLINT count = 0;
        SQLNumResultCols(m_stmt, &count);
        for (SQLSMALLINT c = 1; c <= count; ++c) m_columns.push_back(describeColumn(m_dbc, m_stmt, static_cast<SQLUSMALLINT>(c)));
        return Outcome();
    }
    const std::vector<ColumnShape>& columns() const { return m_columns; }
    // The next row: false at its end; `failed` when the fetch failed.
    bool fetch(bool& failed) {
        const SQLRETURN rc = SQLFetch(m_stmt);
        // SQL_NO_DATA is the normal end of the rows, so it gives false without setting `failed`.
        // The flag is written on each call, so the caller reads it after the loop to tell an end
        // from an error.
        failed = !SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA;
        return SQL_SUCCEEDED(rc);
    }
    // A column's value as text, read in parts as long as it is; false for NULL.
    bool value(SQLUSMALLINT column, std::string& text, bool& failed) {
        // The text is cleared first because the caller reuses one string for all columns, and the
        // parts below are appended to it.
        text.clear();
        char part[4096];
        for (;;) {
            SQLLEN length = 0;
            const SQLRETURN rc = SQLGetData(m_stmt, column, SQL_C_CHAR, part, sizeof part, &length);
            // No data means that the earlier parts already held the whole value.
            if (rc == SQL_NO_DATA) return true;
            failed = !SQL_SUCCEEDED(rc);
            // False stands for two cases here, and `failed` tells them apart: set for an error,
            // clear for NULL.
            if (failed || length == SQL_NULL_DATA) return false;
            // The terminator takes one byte of the buffer, so a part carries at most 4095
            // characters. A value of 5000 bytes reports 5000 at first and gives 4095 of them, then
            // reports the remaining 905 and ends the loop. A length of exactly 4096 therefore
            // still needs a second read.
            const bool more = length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof part);
            text.append(part, more ? sizeof part - 1 : static_cast<size_t>(length));
            if (!more) return true;
        }
    }
    Outcome failure() const { return cliFailure(m_dbc, m_stmt); }

private:
    SQLHDBC m_dbc;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    std::vector<ColumnShape> m_columns;
};

// Integers and other numbers go through decimalText with scale 0, which changes the decimal point
// and adds no digits. Dates and the remaining kinds skip it, so a '.' inside them stays.
void writeValue(DelWriter& writer, const ColumnShape& column, const std::string& text, const DelOptions& options) {
    switch (column.kind) {
        case ValueKind::Character: writer.text(text); break;
        case ValueKind::Decimal: writer.plain(decimalText(text, column.scale, options.point)); break;
        case ValueKind::Integer:
        case ValueKind::Number: writer.plain(decimalText(text, 0, options.point)); break;
        case ValueKind::Date:
        case ValueKind::Other: writer.plain(text); break;
    }
}

// `exported` goes up after a row's end is written, so a row that fails in the middle is not
// counted. Both fetch and value report errors through the same `failed`.
Outcome writeRows(Query& query, DelWriter& writer, const DelOptions& options, uint32_t& exported) {
    std::string text;
    bool failed = false;
    while (query.fetch(failed)) {
        for (size_t c = 0; c < query.columns().size(); ++c) {
            // CLI numbers columns from 1, the vector of shapes from 0.
            if (query.value(static_cast<SQLUSMALLINT>(c + 1), text, failed)) writeValue(writer, query.columns()[c], text, options);
            else if (failed) return query.failure();
            else writer.null();
        }
        writer.endRow();
        ++exported;
    }
    return failed ? query.failure() : Outcome();
}

// The request is checked and the connection found before either file is opened, so a refusal of
// the request comes before this function touches dataFile or messageFile.
Outcome exportRows(const char* dataFile, const sqlu_media_list* lobPaths, const sqlu_media_list* lobFiles,
                   const sqldcol* columns, const sqlchar* action, const char* fileType, const sqlchar* modifiers,
                   const char* messageFile, int16_t callerAction, sqluexpt_out* output) {
    // The output is set before the first check, so an early return reports zero rows.
    if (output) *output = {sizeof *output, 0};
    DelOptions options;
    if (Outcome outcome = checkUtilityRequest(fileType, modifiers, callerAction, lobPaths, options); outcome.failed())
        return outcome;
    // A LOB file list that is present but has no sessions is accepted.
    if (lobFiles && lobFiles->sessions > 0) return Outcome(SQLU_RC_NOT_SUPPORTED, {"LOB columns"});
    if (columns && columns->dcolmeth != SQL_METH_D)
        return Outcome(SQLU_RC_NOT_SUPPORTED, {"column method " + std::string(1, static_cast<char>(columns->dcolmeth))});
    if (!action) return badParameter("action");
    const SQLHDBC dbc = kvtcliCurrentConnection();
    if (!dbc) return Outcome(SQLU_RC_NO_CONNECTION);
    OutputFile data;
    if (Outcome outcome = data.open(dataFile, true); outcome.failed()) return outcome;
    OutputFile messages;
    if (Outcome outcome = messages.open(messageFile, false); outcome.failed()) return outcome;
    Query query(dbc);
    // The SELECT is the caller's statement and runs as it is given.
    if (Outcome outcome = query.run(std::string(action->data, action->length)); outcome.failed()) return outcome;
    DelWriter writer(data.fd(), options);
    uint32_t exported = 0;
    Outcome outcome = writeRows(query, writer, options, exported);
    // The flush is called even when writing the rows failed, so that rows finished before the
    // error still go out. An error of the rows is kept in preference to one of the flush.
    if (!writer.flush() && !outcome.failed()) outcome = Outcome(SQLU_RC_FILE_OPEN, {dataFile});
    // The count is reported after a failure too: it is the number of rows handed to the writer by
    // then.
    if (output) output->rowsExported = exported;
    messages.line("Rows exported: " + std::to_string(exported));
    return outcome;
}

}  // namespace

}  // namespace kvt::app

extern "C" KVT_EXPORT int sqluexpr_api(const char* dataFile, struct sqlu_media_list* lobPaths,
                                       struct sqlu_media_list* lobFiles, struct sqldcol* columns, struct sqlchar* action,
                                       const char* fileType, struct sqlchar* modifiers, const char* messageFile,
                                       int16_t callerAction, struct sqluexpt_out* output, void*, struct sqlca* ca) {
    return kvt::app::report(ca, [&] {
        return kvt::app::exportRows(dataFile, lobPaths, lobFiles, columns, action, fileType, modifiers, messageFile,
                                    callerAction, output);
    });
}
