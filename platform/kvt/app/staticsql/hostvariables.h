// Host variables of static SQL (sqla.h): an input list bound to a
// statement's parameter markers by type code, and a fetched row's columns
// written into an output list. Outputs are the caller's memory: nothing is
// written past a declared length, a 460/461 text ends with a NUL inside
// it, a value cut to fit is reported (`cut`) with its indicator set to the
// full length, and NULL into a variable without indicator is -305 with the
// variable left as it was.
#pragma once

#include <sql.h>

#include <span>
#include <vector>

#include "outcome.h"
#include "sqla.h"

namespace kvt::app::staticsql {

// The outcome of the last call on the statement, through the CLI's normaliser.
Outcome statementOutcome(SQLHSTMT stmt);

// Binds the inputs as the statement's parameters 1, 2, ...; `lengths` holds
// their length words until the statement has run. Odd type codes read the
// indicator: a negative one binds NULL.
Outcome bindInputs(SQLHSTMT stmt, std::span<const sqla_host_var> inputs, std::vector<SQLLEN>& lengths);

// A cursor's columns 1, 2, ... bound to buffers of the runtime, each of its
// output variable's room and a NUL (numbers as 64-bit), so that a FETCH is
// one call of the driver; bound again when the output list's types or
// lengths change.
class OutputColumns {
public:
    Outcome bind(SQLHSTMT stmt, std::span<const sqla_host_var> outputs);
    // Writes the fetched row into the outputs; `cut` tells whether a value
    // was cut to fit its variable.
    Outcome read(std::span<const sqla_host_var> outputs, bool& cut) const;
    // Unbinds the columns (the statement's text changed).
    void reset(SQLHSTMT stmt);

private:
    struct Column {
        uint16_t type = 0;
        uint32_t length = 0;
        std::vector<char> buffer;
        SQLBIGINT number = 0;
        SQLLEN indicator = 0;
    };
    std::vector<Column> m_columns;
};

}  // namespace kvt::app::staticsql
