// The own columns of PROCESS after the common head, described once: the
// order in which create and update write them and a select reads them.
#pragma once

#include <span>

#include "ZQSTRING.h"
#include "rowcolumns.h"

namespace proccol {

enum Id : int { SubjectName, contact, processType, scheduleActivated, kCount };

std::span<const rowcol::Spec> specs();
// "prefix.Process" with the configured schema prefix.
ZQSTRING table();

}  // namespace proccol

// The row buffer of a select of processes.
struct ProcessTableColumns : rowcol::RowBuffer {
    ProcessTableColumns() : RowBuffer(proccol::specs()) {}
};
