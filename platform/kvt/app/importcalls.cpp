// Import of a DEL file on the calling thread's current CLI connection: the
// fields of a row bound as text, rows sent in batches (importrows.h); a row
// the store refuses is named in the message file and the import goes on.
#include <cstdio>
#include <vector>

#include "actiontext.h"
#include "delformat.h"
#include "filetext.h"
#include "importrows.h"
#include "kvtcli.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"
#include "numbertext.h"
#include "sqlo.h"
#include "sqlu.h"
#include "sqlv.h"
#include "utilitycommon.h"
#include "utilityfiles.h"

namespace kvt::app {

namespace {

// The codes of refusals found on this side, before a row is sent to the store; ourRefusal adds the
// SQLSTATE that belongs to each.
constexpr int32_t kSqlNotUtf8 = -330;
constexpr int32_t kSqlValueTooLong = -302;
constexpr int32_t kSqlNotANumber = -420;
constexpr int32_t kSqlTooManyValues = -117;
constexpr size_t kIsoDateLength = 10;

// Once the queue is sent, `read` is the sum of skipped, inserted and rejected. `committed` is a
// position in the file, the rows read at the last commit, and so it includes skipped and rejected
// rows.
struct ImportCounts {
    uint32_t read = 0, skipped = 0, inserted = 0, rejected = 0, committed = 0;
};

// A refusal of the import's own.
Refusal ourRefusal(int32_t code, std::string text) { return {code, stateOfCode(code), std::move(text)}; }

// A date field in one of the engine's forms (yyyy-mm-dd, mm/dd/yyyy,
// dd.mm.yyyy) as the ISO text that every store reads alike; a store that
// keeps dates as text (SQLite) would take any text otherwise.
bool isoDate(std::string_view field, std::string& iso, Refusal& refusal) {
    uint8_t date[SQLV_DATE_SIZE];
    // Any result but zero refuses the row, with the code taken from the reason that sqlvdate gave.
    if (const int rc = sqlvdate(field.data(), static_cast<uint32_t>(field.size()), date, nullptr)) {
        refusal = ourRefusal(fromReason(rc).code, "a field is not a date of the forms read");
        return false;
    }
    // Two decimal digits a byte: the hexadecimal form of a byte is its digits.
    char text[kIsoDateLength + 1];
    // The bytes 0x20 0x24 0x03 0x07 print as "2024-03-07": two for the year, one for the month,
    // one for the day.
    std::snprintf(text, sizeof text, "%02x%02x-%02x-%02x", date[0], date[1], date[2], date[3]);
    iso.assign(text, kIsoDateLength);
    return true;
}

// What an import was asked to do.
struct ImportRequest {
    ImportAction action;
    DelOptions options;
    // Empty means that fields go to columns in their order.
    std::vector<int> positions;  // method 'P': the field (from 1) of each column
    // Zero means one commit, at the end of the import.
    uint32_t commitCount = 0;
    // The number of rows at the start of the file that are read but not imported.
    uint32_t restartCount = 0;
};

Outcome readPositions(const sqldcol* columns, std::vector<int>& positions) {
    // No column list, or the default method, leaves the positions empty, which rowValues takes as
    // field order.
    if (!columns || columns->dcolmeth == SQL_METH_D) return Outcome();
    if (columns->dcolmeth != SQL_METH_P)
        return Outcome(SQLU_RC_NOT_SUPPORTED, {"column method " + std::string(1, static_cast<char>(columns->dcolmeth))});
    if (columns->dcolnum < 1) return badParameter("dcolnum");
    for (int16_t i = 0; i < columns->dcolnum; ++i) {
        // The position of the field travels in dcolnlen. It counts from 1, and rowValues subtracts
        // 1 to index the fields, so anything lower is refused here.
        if (columns->dcolname[i].dcolnlen < 1) return badParameter("dcolnlen");
        positions.push_back(columns->dcolname[i].dcolnlen);
    }
    return Outcome();
}

Outcome readImportRequest(const sqldcol* columns, const sqlchar* action, const sqluimpt_in* input,
                          ImportRequest& request) {
    if (!action) return badParameter("action");
    if (Outcome outcome = parseImportAction(std::string_view(action->data, action->length), request.action);
        outcome.failed())
        return outcome;
    if (Outcome outcome = readPositions(columns, request.positions); outcome.failed()) return outcome;
    // Without an input structure both counts keep their zeros: nothing is skipped and there is one
    // commit at the end.
    if (input) {
        request.commitCount = input->commitcnt;
        request.restartCount = input->restartcnt;
    }
    return Outcome();
}

// The fields of a row as the target's columns take them (numbers and dates
// rewritten into `converted`); a refusal of the row when one does not suit
// its column.
bool rowValues(const DelReader& reader, const std::vector<DelField>& fields, const ImportRequest& request,
               const std::vector<ColumnShape>& columns, std::vector<std::string>& converted,
               std::vector<std::string_view>& texts, std::vector<const std::string_view*>& values, Refusal& refusal) {
    const size_t count = columns.size();
    // Without positions a surplus field has no column to go to, while a short row is accepted and
    // its missing columns become NULL. With positions, fields that no column names are ignored.
    if (request.positions.empty() && fields.size() > count) {
        refusal = ourRefusal(kSqlTooManyValues, "the row has more fields than the table has columns");
        return false;
    }
    // The results of the previous row are wiped here. A null pointer in `values` stands for NULL,
    // so a column that the loop passes over is sent as NULL.
    texts.assign(count, {});
    values.assign(count, nullptr);
    for (size_t i = 0; i < count; ++i) {
        // With positions {3, 1} the first column takes the third field of the row and the second
        // column the first.
        const size_t field = request.positions.empty() ? i : static_cast<size_t>(request.positions[i] - 1);
        if (field >= fields.size() || fields[field].null) continue;
        texts[i] = reader.text(fields[field]);
        // The check comes before any conversion, so it covers columns of every kind.
        if (!inst::isUtf8(texts[i])) {
            refusal = ourRefusal(kSqlNotUtf8, "a field is not UTF-8");
            return false;
        }
        const ValueKind kind = columns[i].kind;
        if (kind == ValueKind::Date) {
            if (!isoDate(texts[i], converted[i], refusal)) return false;
            // The view now points into `converted`, and `values` points at the view. Neither
            // vector may be resized until RowInserter::add has copied the row.
            texts[i] = converted[i];
        } else if (kind == ValueKind::Integer || kind == ValueKind::Number || kind == ValueKind::Decimal) {
            // The decimal point of the file becomes the store's.
            converted[i].assign(texts[i]);
            // With a comma as the file's point, "3,14" becomes "3.14" before it is read as a
            // number.
            for (char& c : converted[i])
                if (c == request.options.point) c = '.';
            // The number is parsed as a check alone; the store gets the text. An integer column
            // refuses a point or an exponent, so "12.0" is rejected there but passes for a decimal
            // column.
            const std::optional<values::NumberText> number = values::readNumber(converted[i]);
            if (!number || (kind == ValueKind::Integer && (number->hasPoint || number->hasExponent))) {
                refusal = ourRefusal(kSqlNotANumber, "a field is not a number of its column's type");
                return false;
            }
            texts[i] = converted[i];
        }
        values[i] = &texts[i];
    }
    return true;
}

std::string rejectionLine(size_t line, const Refusal& refusal) {
    return "SQL3148W  The row on line " + std::to_string(line) + " was rejected: SQLCODE " +
           std::to_string(refusal.code) + ", SQLSTATE " + refusal.state + ". " + refusal.text;
}

// A failure returns with the work since the last commit still open, and importFile rolls it back.
// Refused rows are no failure: they are counted and the loop goes on.
Outcome runImport(SQLHDBC dbc, const ImportRequest& request, std::string_view content, OutputFile& messages,
                  ImportCounts& counts) {
    // Both the inserter and the loop below report through this, so the count and the message lines
    // are kept in one place. It captures by reference and is declared before the inserter that
    // uses it.
    const auto reject = [&](size_t line, const Refusal& refusal) {
        ++counts.rejected;
        messages.line(rejectionLine(line, refusal));
    };
    RowInserter inserter(dbc, reject);
    const auto send = [&] {
        inserter.flush();
        // The inserter keeps a running total, so it is assigned here rather than added.
        counts.inserted = inserter.inserted();
    };
    // No commit follows the DELETE directly, so it shares a unit with the first rows: an error
    // before the first commit point takes the deletion back too.
    if (request.action.replace)
        if (Outcome outcome = runStatement(dbc, "DELETE FROM " + request.action.table); outcome.failed())
            return outcome;
    if (Outcome outcome = inserter.prepare(request.action); outcome.failed()) return outcome;
    const std::vector<ColumnShape>& columns = inserter.columns();
    // The number of columns is known after prepare, so the check waits until here. rowValues
    // indexes the positions by column and relies on the two sizes being equal.
    if (!request.positions.empty() && request.positions.size() != columns.size()) return badParameter("dcolnum");
    DelReader reader(content, request.options);
    std::vector<DelField> fields;
    std::vector<std::string> converted(columns.size());
    std::vector<std::string_view> texts;
    std::vector<const std::string_view*> values;
    size_t line = 0;
    bool tooLong = false;
    uint32_t sinceCommit = 0;
    // Rows go to the store in batches; every count below is the rows read,
    // as before: a commit point sends what is queued first.
    while (reader.next(fields, line, tooLong)) {
        ++counts.read;
        // Skipped rows are not checked and do not count towards a commit point. With a restart
        // count of 100, row 101 is the first to be imported.
        if (counts.read <= request.restartCount) {
            ++counts.skipped;
            continue;
        }
        Refusal refusal;
        if (tooLong) refusal = ourRefusal(kSqlValueTooLong, "the row is longer than 32768 bytes");
        if (!tooLong && rowValues(reader, fields, request, columns, converted, texts, values, refusal)) {
            inserter.add(line, values);
        } else {
            // The queued rows come earlier in the file and may be refused when sent, so they go
            // first; the message file then names the rows in line order.
            send();
            reject(line, refusal);
        }
        // Rejected rows count towards the commit point as well. With a commit count of 3 and a
        // restart count of 2, commits follow rows 5 and 8.
        if (request.commitCount && ++sinceCommit == request.commitCount) {
            send();
            if (Outcome outcome = commit(dbc); outcome.failed()) return outcome;
            // This number can serve as the restart count of a later import of the same file, since
            // it covers the skipped rows too.
            counts.committed = counts.read;
            sinceCommit = 0;
        }
    }
    // Sends the rows queued since the last full batch or commit point; without it they would be
    // lost.
    send();
    if (Outcome outcome = commit(dbc); outcome.failed()) return outcome;
    counts.committed = counts.read;
    return Outcome();
}

Outcome importFile(const char* dataFile, const sqlu_media_list* lobPaths, const sqldcol* columns,
                   const sqlchar* action, const char* fileType, const sqlchar* modifiers, const char* messageFile,
                   int16_t callerAction, const sqluimpt_in* input, sqluimpt_out* output) {
    if (output) *output = {sizeof *output, 0, 0, 0, 0, 0, 0};
    ImportRequest request;
    if (Outcome outcome = checkUtilityRequest(fileType, modifiers, callerAction, lobPaths, request.options);
        outcome.failed())
        return outcome;
    if (Outcome outcome = readImportRequest(columns, action, input, request); outcome.failed()) return outcome;
    const SQLHDBC dbc = kvtcliCurrentConnection();
    if (!dbc) return Outcome(SQLU_RC_NO_CONNECTION);
    InputFile data;
    if (Outcome outcome = data.open(dataFile); outcome.failed()) return outcome;
    OutputFile messages;
    if (Outcome outcome = messages.open(messageFile, false); outcome.failed()) return outcome;
    // Declared before the work starts and alive until the function returns, so the commits and the
    // rollback below fall within it.
    ManualCommit unit(dbc);
    ImportCounts counts;
    Outcome outcome = runImport(dbc, request, data.content(), messages, counts);
    // After a rollback `committed` still tells how far the file's rows are kept, while `inserted`
    // may include rows that were taken back.
    if (outcome.failed()) rollback(dbc);
    if (output) *output = {sizeof *output, counts.read, counts.skipped, counts.inserted, 0, counts.rejected, counts.committed};
    messages.line("Rows read: " + std::to_string(counts.read) + ", skipped: " + std::to_string(counts.skipped) +
                  ", inserted: " + std::to_string(counts.inserted) + ", rejected: " + std::to_string(counts.rejected) +
                  ", committed: " + std::to_string(counts.committed));
    if (outcome.failed()) return outcome;
    // The rows that did go in are committed by now; the code tells the caller to look in the
    // message file for the others.
    return counts.rejected ? Outcome(SQLU_RC_ROWS_REJECTED) : Outcome();
}

}  // namespace

}  // namespace kvt::app

extern "C" KVT_EXPORT int sqluimpr_api(const char* dataFile, struct sqlu_media_list* lobPaths, struct sqldcol* columns,
                                       struct sqlchar* action, const char* fileType, struct sqlchar* modifiers,
                                       const char* messageFile, int16_t callerAction, struct sqluimpt_in* input,
                                       struct sqluimpt_out* output, int32_t*, void*, struct sqlca* ca) {
    return kvt::app::report(ca, [&] {
        return kvt::app::importFile(dataFile, lobPaths, columns, action, fileType, modifiers, messageFile, callerAction,
                                    input, output);
    });
}
