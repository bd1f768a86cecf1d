// The connection thread's CLI work, in plain types (the ODBC and COM
// headers do not mix): opening and closing the connection, and the workers
// of the request codes, each called with the connection handle, the
// request's data, sqlca and error record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlca;
struct wmiErrorRecord;

// The 33 request codes (wmiRequestCode); the workers of 0, 1, 8 and 9 are here.
inline constexpr int32_t kRequestCodes = 33;

// A request's worker; its result goes into the slot.
typedef int16_t (*wmiRequestWorker)(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err);
// The worker of a code 0-32; null for a code whose worker is not there yet.
wmiRequestWorker wmiRequestWorkerOf(int32_t code);
// Sets a code's worker (the file of the worker's class does, when the
// library loads, as tests do before a connection exists); answers the one
// it replaced.
wmiRequestWorker wmiSetRequestWorker(int32_t code, wmiRequestWorker worker);
// The name of the worker a code's row names (for a row still empty).
const char* wmiRequestWorkerName(int32_t code);

// Request 9's record: the handle's type and the handle.
struct wmiFreeHandleRequest {
    int16_t type;
    void* handle;
};

// The handles the thread owns.
struct wmiCliHandles {
    void* environment = nullptr;
    void* connection = nullptr;
};

// The start-up's CLI steps: environment, connection, connect, autocommit.
enum class wmiOpenOutcome { Open, NoEnvironment, Failed };
// Null user and password connect with the data source's own credentials.
// The failed step's diagnostic is recorded by the CLI rule.
wmiOpenOutcome wmiCliOpen(wmiCliHandles& handles, const char* database, const char* user, const char* password,
                          struct sqlca* ca, wmiErrorRecord* err);
// Frees the handles that exist (the connection first).
void wmiCliFree(wmiCliHandles& handles);

// One result column of a reader: its C type (SQL_C_*), the buffer in the
// caller's request record, its length and length/indicator word.
struct wmiColumnBinding {
    int16_t cType;
    void* buffer;
    int64_t length;
    int64_t* indicator;
};
// The catalog readers' steps on a statement of their own: allocate,
// prepare `text`, bind the columns in order, execute and fetch the first
// row. After a fetch that did not fail (0, 1, 100) the statement stays open
// in *statement for requests 8 and 9 and the fetch's code is answered; a
// negative code is recorded by the CLI rule (SQLExecute with the
// statement's first 257 characters), the statement freed and *statement 0.
int16_t wmiOpenReader(void* connection, const char* text, const wmiColumnBinding* columns, int count,
                      void** statement, struct sqlca* ca, wmiErrorRecord* err);
// The same with filter values: each NUL-terminated text is bound, in
// order, as a character input parameter before the columns (a failed bind
// is recorded as "SQLBindParameter"), so that a value is compared as it
// stands and never read as part of the statement.
int16_t wmiOpenReader(void* connection, const char* text, const char* const* parameters, int parameterCount,
                      const wmiColumnBinding* columns, int count, void** statement, struct sqlca* ca,
                      wmiErrorRecord* err);

// The same, for a text the connection runs again and again (once per
// object of an enumeration): its statement stays prepared for the next
// request of the text on this connection. Request 9 closes such a
// statement's cursor instead of freeing it; the disconnect frees it. A
// caller whose earlier statement of the text is still open gets one of its
// own, freed by request 9 as usual.
int16_t wmiOpenKeptReader(void* connection, const char* text, const char* const* parameters, int parameterCount,
                          const wmiColumnBinding* columns, int count, void** statement, struct sqlca* ca,
                          wmiErrorRecord* err);

// Text rows read ahead in one block: row after row, `columns` cells each.
struct wmiTextBlock {
    int columns = 0;
    std::vector<std::string> cells;
    std::vector<bool> nulls;  // one per cell: the column was NULL
    size_t rows() const { return columns ? cells.size() / size_t(columns) : 0; }
    const std::string& cell(size_t row, int column) const { return cells[row * size_t(columns) + size_t(column)]; }
};
// Reads every row of `text` into the block, each of its `columns` columns
// as text of at most `width` bytes. False, with the block empty, when a
// call fails or a value is longer: the caller then reads the rows its own
// way, which records what fails (nothing is recorded here).
bool wmiReadTextBlock(void* connection, const char* text, int columns, size_t width, wmiTextBlock& block);
// Opens a cursor over the block's rows [first, last), its cells from
// column `from` on going into the text bindings `columns` (SQL_C_CHAR), as
// a reader's statement: like wmiOpenReader it writes the first row (or
// answers 100 for none) and leaves in *statement a handle that request 8
// fetches from and request 9 frees like a statement's (the disconnect
// frees those left). A fetch writes a row as the CLI would: a value cut
// to its buffer with its whole length in the indicator (answering 1), a
// NULL as SQL_NULL_DATA with its buffer untouched.
int16_t wmiOpenBlockCursor(void* connection, std::shared_ptr<const wmiTextBlock> block, size_t first, size_t last,
                           int from, const wmiColumnBinding* columns, int count, void** statement);

// The count of the requests other than 8 and 9 that this thread served
// (the connection thread counts each before its worker runs): a reader
// that reads ahead for one enumeration sees from it whether any other
// request came between two of its own.
uint64_t wmiOpeningRequests();
void wmiCountRequest(int32_t code);

// Request 1: runs the statement on a statement of its own.
int16_t wmiExecDirect(const char* statement, void* connection, struct sqlca* ca, wmiErrorRecord* err);
// The failing statement as the record's parameter: its first 257
// characters, every literal after PASSWORD or USING masked (defined with
// the record's other strings).
void wmiRecordStatementParameter(wmiErrorRecord* err, const char* statement);
