// The own columns of SECURITYGROUP after the common head, described once:
// the order in which create and update write them and a select reads them.
#pragma once

#include <span>

#include "ZQSTRING.h"
#include "rowcolumns.h"

namespace sgcol {

enum Id : int { ZQdefault, contact, kCount };

std::span<const rowcol::Spec> specs();
// "prefix.SecurityGroup" with the configured schema prefix.
ZQSTRING table();

}  // namespace sgcol

// The row buffer of a select of groups.
struct SGCols : rowcol::RowBuffer {
    SGCols() : RowBuffer(sgcol::specs()) {}
};
