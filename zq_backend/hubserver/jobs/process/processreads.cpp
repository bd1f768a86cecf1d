#include "processreads.h"

#include "ControlWork.h"
#include "qmdfailure.h"

namespace processreads {

namespace {

// Runs read on a unit of its own: the read's code (the unit, which wrote
// nothing, ends without commit then), else the commit's.
ZQRC onOwnTransaction(const std::function<ZQRC()>& read) {
    ControlWork work;
    ZQRC rc = work.start();
    if (rc == 0) rc = read();
    if (rc == 0) rc = work.commit();
    return rc;
}

}  // namespace

ZQRC retrieve(Process& process, const ZQSTRING& name) {
    return onOwnTransaction([&] { return process.retrieve(name); });
}

ZQRC walk(const std::function<ZQRC()>& first, const std::function<ZQRC()>& next, const std::function<void()>& take) {
    return onOwnTransaction([&] {
        ZQRC rc = first();
        if (rc != 0) return rc;
        for (; rc == 0; rc = next()) take();
        return rc == qmd::kNotFound ? ZQRC() : rc;
    });
}

ZQRC rootSteps(Process& process, std::vector<std::pair<ZQSTRING, int>>& steps) {
    BusinessView cursor;
    return walk([&] { return cursor.listFirstRootByProcessProd(&process); }, [&] { return cursor.listNext(); },
                [&] { steps.emplace_back(cursor.getName(), cursor.getStatus()); });
}

ZQRC stepNames(Process& process, ZQRC (BusinessView::*first)(Process*), std::vector<ZQSTRING>& names) {
    BusinessView cursor;
    return walk([&] { return (cursor.*first)(&process); }, [&] { return cursor.listNext(); },
                [&] { names.push_back(cursor.getName()); });
}

ZQRC processNames(Process& process, ZQRC (Process::*first)(Process*), std::vector<ZQSTRING>& names) {
    Process cursor;
    return walk([&] { return (cursor.*first)(&process); }, [&] { return cursor.listNext(); },
                [&] { names.push_back(cursor.getName()); });
}

}  // namespace processreads
