// One input for the rows of an IXF file: the column matching and the data
// record reader after the front, and the rules their answers must keep.
//
// Bytes 0 and 1 give the transfer-buffer size (1 to 8192); byte 2 the
// load's options (bit 0 FORCEIN, bit 1 NOCHECKLENGTHS, bit 2 the LOB
// location mode, bit 3 a position selection, bit 4 target columns that
// may not be null, bit 5 targets shortened by a byte, bit 6 no report);
// byte 3 seeds the selection and the target changes. The rest is the
// file. After sqluiirp a table is made whose columns follow the file's
// column records, sqluiirb plans the rows and sqluiirr reads them to the
// end, with the LOB paths pointing at an empty folder. Every answer must
// be a code of the readers' tables, nothing read or written outside the
// areas, headers and buffers, and every block freed with the work area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct IxfRowsCheck {
    int frontResult = 0;
    int matchResult = 0;
    int lastRowResult = 0;
    size_t rows = 0;
    std::string failure;  // empty when every rule held
};

IxfRowsCheck checkIxfRowsInput(const std::uint8_t* data, std::size_t size);
