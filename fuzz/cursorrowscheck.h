// One input of fuzz_cursor_rows and the rules the answers keep. Byte 0
// picks the half: even, the partitioning side's row reader; odd, the mini
// task's serve loop.
//
// The row reader's half: byte 1 picks a row shape (the fixed lengths of
// its columns, its key slots, its locator columns, its longest row), byte
// 2 the block size, byte 3 seeds where the rest is cut into blocks of one
// sender, each tagged as ending a row or not. The reader reads to the end;
// every answer is 0, 6666, -2746, -3031 or the end of the data; every row
// and piece lies within a received block or the scratch row, a row's
// pieces add up to its length, every key slot points inside its row, and
// each row with locators gives the locator list at most its locator
// columns, sent as {2, length, ids}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CursorRowsCheck {
    int rows = 0;      // rows read whole
    int refused = 0;   // rejected rows and refused bytes
    std::string failure;  // empty when every rule held
};

CursorRowsCheck checkCursorRowsInput(const std::uint8_t* data, std::size_t size);
CursorRowsCheck checkCursorRowReader(const std::uint8_t* data, std::size_t size);
CursorRowsCheck checkMiniTaskServeInput(const std::uint8_t* data, std::size_t size);

// The row shapes of the reader's half.
struct CursorRowShape {
    std::vector<int32_t> fixed;  // per map position; 0: length-prefixed
    int keys = 0;                // the leading key slots
    int locators = 0;
    uint32_t maxRow = 0;
};
const std::vector<CursorRowShape>& cursorRowShapes();

// Transfer rows as the cursor side writes them: a column entry, and a row
// of entries with its header (status 1, plus 0x4 when one is a locator).
std::string cursorEntryNull();
std::string cursorEntryFixed(const std::string& bytes);
std::string cursorEntryText(const std::string& bytes);
std::string cursorEntryLocator(uint32_t id, bool last, uint32_t distance = 0, uint32_t next = 0);
std::string cursorRow(const std::vector<std::string>& entries);
std::string cursorRejectedRow(uint32_t column);
// One block of sender 0 tagged as ending a row (or not); the end mark.
std::string cursorBlock(const std::string& data, bool endsRow);
std::string cursorEndMark();

// The seeds: well-formed rows of each shape for the reader's half.
std::vector<std::vector<std::uint8_t>> cursorRowsSeeds();
