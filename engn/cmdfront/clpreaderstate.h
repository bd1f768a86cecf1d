// The statement reader's working state, shared by the line joining, the
// loop and the history.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "clpfront.h"

class ClpLineReader;

enum ClpQuote { CLP_IN_APOSTROPHES = 1, CLP_IN_QUOTES = 2, CLP_OUTSIDE_QUOTES = 3 };

inline constexpr size_t kClpTypedSize = 65538;  // the typed text with its terminator
inline constexpr size_t kClpLineMax = 65534;    // characters of one line read

// Where a piece of clp_cmd_text came from: `length` characters from offset
// `cmd` were typed at `lineOffset` of their line, which sits at `history`
// in the history text and whose text starts at `typed` in the typed text
// (-1: not there).
struct ClpSegment {
    size_t cmd;
    size_t length;
    size_t lineOffset;
    long history;
    long typed;
};

struct ClpReaderState {
    int fromWords = 0;                       // the statement came as command words
    int quoteNow = CLP_OUTSIDE_QUOTES;       // survives statements and invocations
    int quoteAtLineStart = CLP_OUTSIDE_QUOTES;
    std::string historyText;                 // the lines of the statement, joined by CR LF
    std::vector<ClpSegment> segments;
    size_t lineSegments = 0;                 // segments of the line being added, not yet placed
    char typed[kClpTypedSize] = {};
    ClpLineReader* input = nullptr;          // clp_input
};

extern ClpReaderState clp_reader;

// Places the segments of the line just added at `historyStart`.
void clp_place_line_segments(size_t historyStart);
// Prints message 1006 (a statement holds at most 65535 characters) and
// answers 2.
int clp_statement_too_long();
