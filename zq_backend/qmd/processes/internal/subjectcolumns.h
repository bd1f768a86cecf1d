// The own column of SUBJECT after the common head (the contact), described
// once for create, update and every select.
#pragma once

#include <span>

#include "ZQSTRING.h"
#include "rowcolumns.h"

namespace subjcol {

enum Id : int { contact, kCount };

std::span<const rowcol::Spec> specs();
// "prefix.Subject" with the configured schema prefix.
ZQSTRING table();

}  // namespace subjcol

// The row buffer of a select of subjects.
struct SubjectTableColumns : rowcol::RowBuffer {
    SubjectTableColumns() : RowBuffer(subjcol::specs()) {}
};
