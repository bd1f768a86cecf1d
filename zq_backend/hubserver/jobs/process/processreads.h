// The process job's reads of the control database: each on a transaction
// of its own under the metadata lock (ControlWork), so that on SQLite a
// read left open cannot hide what another process committed since, and a
// list is read whole before the job acts on what it holds.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "BusinessView.h"
#include "Process.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

namespace processreads {

// The process of the name.
ZQRC retrieve(Process& process, const ZQSTRING& name);

// Opens a list with first and loads each further row with next, calling
// take with every row loaded: the failure of first (3142 for an empty
// list), else success at the list's end, else the failure that ended it
// (the rows loaded before it stay taken).
ZQRC walk(const std::function<ZQRC()>& first, const std::function<ZQRC()>& next, const std::function<void()>& take);

// The root steps of the process in the query's order, with their statuses.
ZQRC rootSteps(Process& process, std::vector<std::pair<ZQSTRING, int>>& steps);

// The names of the steps (processes) that the list opened by first with
// the process holds, in its order.
ZQRC stepNames(Process& process, ZQRC (BusinessView::*first)(Process*), std::vector<ZQSTRING>& names);
ZQRC processNames(Process& process, ZQRC (Process::*first)(Process*), std::vector<ZQSTRING>& names);

}  // namespace processreads
