// The pre-parse state a load's media reader keeps per input file: whether
// the data have ended, the buffers pre-parsed, the file's carry area and
// the delimited record state with the load's record characters.
#pragma once

#include "sqluRecordFormat.h"
#include "sqluint.h"

struct sqlumPreparseState {
    int32_t endOfData = 0;  // the data have ended: no further buffer goes on
    uint32_t counter = 0;
    sqlulppCarry carry{};
    sqlusRecordBoundary boundary;

    sqlumPreparseState() {
        boundary.chars.delimited = 1;
        boundary.chars.doubledDelimiter = 1;
    }
    // A new file: nothing of the last one carries over.
    void newFile() {
        counter = 0;
        carry.reset = 1;
    }
};
