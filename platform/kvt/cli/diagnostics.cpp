/*
 * Gives a handle's diagnostics in one form, whether the library keeps them itself or the driver
 * manager holds them. Single reads choose the source and go to the driver manager only when the
 * library has no list of its own; the bulk read takes the driver's records from 1 up until one is
 * missing. Driver records have their codes normalised on the way.
 */
#include "diagnostics.h"

#include <cstring>
#include <string>

#include "catalogue.h"
#include "signaltext.h"
#include "sqlerrors.h"

namespace kvt::cli {

namespace {

// One record of the driver manager, its message read whole and its native
// code normalised.
std::optional<Diagnostic> driverRecord(SQLSMALLINT type, SQLHANDLE handle, int number) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::string message(512, '\0');
    SQLSMALLINT length = 0;
    for (;;) {
        const SQLRETURN rc = SQLGetDiagRec(type, handle, static_cast<SQLSMALLINT>(number), state, &native,
                                           reinterpret_cast<SQLCHAR*>(message.data()),
                                           static_cast<SQLSMALLINT>(message.size()), &length);
        if (!SQL_SUCCEEDED(rc)) return std::nullopt;
        // The length leaves out the terminator: 511 fits the first 512 bytes, while 512 leads to a
        // second read with 513.
        if (length < static_cast<SQLSMALLINT>(message.size())) break;
        message.assign(static_cast<size_t>(length) + 1, '\0');  // cut: read it again whole
    }
    message.resize(static_cast<size_t>(length));
    const std::string sqlstate(reinterpret_cast<const char*>(state), 5);
    // The code is worked out from the message, so this comes before the message is moved into the
    // result.
    const int code = normaliseSqlCode(sqlstate, native, message);
    // A trigger's SIGNAL: the state and the text that it gave.
    if (std::optional<sqlfront::Signalled> s = sqlfront::signalledIn(message))
        return Diagnostic{s->sqlstate, code, std::move(message), {s->text}};
    return Diagnostic{sqlstate, code, std::move(message)};
}

}  // namespace

std::optional<Diagnostic> readDiagnostic(const HandleRecord& record, int number) {
    if (number < 1) return std::nullopt;
    std::optional<std::vector<Diagnostic>> own = record.ownRecords();
    // A list that is present but empty still counts as the library's: any number is then past its
    // end, and the driver is not asked.
    if (!own) return driverRecord(record.type(), record.handle(), number);
    if (static_cast<size_t>(number) > own->size()) return std::nullopt;
    return (*own)[static_cast<size_t>(number) - 1];
}

// The result is empty when the driver left no record, so callers cannot count on a first one.
std::vector<Diagnostic> driverRecords(SQLSMALLINT type, SQLHANDLE handle) {
    std::vector<Diagnostic> records;
    for (int n = 1;; ++n) {
        std::optional<Diagnostic> record = driverRecord(type, handle, n);
        if (!record) return records;
        records.push_back(std::move(*record));
    }
}

// True means that text was lost. "HY000" into 6 bytes fits with its terminator and gives false; a
// size below 1 writes nothing and gives true unless the text is empty.
bool copyText(std::string_view text, SQLCHAR* buffer, SQLLEN size) {
    if (!buffer) return false;  // only the length was asked for
    if (size < 1) return !text.empty();
    std::string cut(text);
    // One byte is kept back for the terminator, and the cut is made by a UTF-8 routine because a
    // plain byte count could split a character.
    kvt::cutUtf8(cut, static_cast<size_t>(size) - 1);
    std::memcpy(buffer, cut.data(), cut.size());
    buffer[cut.size()] = '\0';
    return cut.size() < text.size();
}

}  // namespace kvt::cli
