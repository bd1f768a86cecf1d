// Storing and loading a schedule: its fourteen columns, described once and
// shared by create, update and every read.
#include <sqlext.h>

#include <iterator>

#include "BVSchedule.h"
#include "BusinessView.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "schedmodule.h"

// The schedule's own columns in table order, each with its field; a NULL
// reads as the field's value in a new schedule.
struct BVSColumns {
    struct Column {
        const char* name;
        int BVSchedule::*field;
        int empty;
    };
    static constexpr Column kColumns[] = {
        {"schedType", &BVSchedule::schedType, BVSchedule::selectDates},
        {"second", &BVSchedule::second, 0},
        {"minute", &BVSchedule::minute, 0},
        {"hour", &BVSchedule::hour, 0},
        {"dayOfWeek", &BVSchedule::dayOfWeek, 0},
        {"dayOfMonth", &BVSchedule::dayOfMonth, 1},
        {"monthOfYear", &BVSchedule::monthOfYear, 1},
        {"year", &BVSchedule::year, 1},
        {"frequencyType", &BVSchedule::frequencyType, 0},
        {"datesInMonth", &BVSchedule::datesInMonth, 0},
        {"daysInMonth", &BVSchedule::daysInMonth, 0},
        {"endDateDay", &BVSchedule::endDateDay, 0},
        {"endDateMonth", &BVSchedule::endDateMonth, 0},
        {"endDateYear", &BVSchedule::endDateYear, 0},
    };
    static_assert(std::size(kColumns) == std::size(BVS_KVT_str{}.columns));

    // The values of an insert or update, bound from here until it has run.
    struct Written {
        SQLINTEGER values[std::size(kColumns)];
    };

    static ZQRC addTo(DIRInsert& insert, const BVSchedule& s, Written& w) {
        for (std::size_t i = 0; i < std::size(kColumns); ++i) {
            w.values[i] = s.*kColumns[i].field;
            // Recording a column cannot fail.
            (void)insert.add(kColumns[i].name, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 4, 0,
                             &w.values[i], 0, nullptr);
        }
        return ZQRC();
    }
};

namespace {

ZQSTRING scheduleTable() { return ZQConfiguration::getPrefix() + ".BVSchedule"; }

}  // namespace

ZQRC BVSchedule::buildSelect(DIRSelect& bvs_sel, BVS_KVT_str& BVS_KVT_mem) {
    for (std::size_t i = 0; i < std::size(BVSColumns::kColumns); ++i) {
        BVS_KVT_str::Pair& p = BVS_KVT_mem.columns[i];
        if (ZQRC rc = bvs_sel.addCol(BVSColumns::kColumns[i].name, SQL_C_SLONG, &p.value, 4,
                                     &p.indicator);
            rc != 0)
            return rc.AddComment("Called from BVSchedule::buildSelect");
    }
    return ZQRC();
}

void BVSchedule::populate(const BVS_KVT_str& BVS_KVT_mem) {
    for (std::size_t i = 0; i < std::size(BVSColumns::kColumns); ++i) {
        const BVS_KVT_str::Pair& p = BVS_KVT_mem.columns[i];
        const BVSColumns::Column& c = BVSColumns::kColumns[i];
        this->*c.field = p.indicator == SQL_NULL_DATA ? c.empty : p.value;
    }
    stored = 1;
}

ZQRC BVSchedule::loadFirst(DIRSelect& select, ZQOdbcCursor& cursor, BVS_KVT_str& row, bool& found) {
    ZQRC rc;
    found = SQLFetch(select, cursor, rc) == 1;
    if (found) {
        populate(row);
        longDescription.unload();
    }
    return rc;
}

ZQRC BVSchedule::create(int isNew) {
    qmd::Statement cursor(qmd::controlConnection());
    DIRInsert insert(scheduleTable());
    BVSColumns::Written written;
    ZQRC rc = BVSColumns::addTo(insert, *this, written);
    if (rc == 0) rc = SQLInsert(isNew, insert, cursor);
    if (rc != 0) return rc.AddComment("Called from BVSchedule::create");
    stored = 1;
    return rc;
}

ZQRC BVSchedule::retrieve(const ZQSTRING& bvname) {
    constexpr const char* kMethod = "BVSchedule::retrieve";
    constexpr const char* kComment = "Called from BVSchedule::retrieve";
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(scheduleTable(), "WHERE   name = ?");
    WideParameter nameParm(bvname);
    BVS_KVT_str row;
    ZQRC rc = select.addParm(1, nameParm, SQL_VARCHAR, kNameBytes);
    if (rc != 0) return rc;
    if (rc = buildSelect(select, row); rc != 0) return rc.AddComment(kComment);
    if (rc = SQLSelect(select, cursor); rc != 0) return rc;
    // Without a row nothing of the object changes, the stored flag included.
    bool found = false;
    rc = loadFirst(select, cursor, row, found);
    if (rc != 0) return rc.AddComment(kComment);
    if (!found)
        return qmd::failure(qmd::kNotFound, kScheduleReadModule, kMethod, {kScheduleClass, bvname})
            .AddComment(kComment);
    return rc;
}

ZQRC BVSchedule::retrieveId(DIRId& bvsid) {
    constexpr const char* kMethod = "BVSchedule::retrieveId";
    stored = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(scheduleTable(), "");
    BVS_KVT_str row;
    if (ZQRC rc = buildSelect(select, row); rc != 0)
        return rc.AddComment("Called from BVSchedule::retrieveId");
    if (ZQRC rc = SQLSelectId(select, bvsid, cursor); rc != 0) return rc;
    bool found = false;
    ZQRC rc = loadFirst(select, cursor, row, found);
    if (rc != 0) return rc.AddComment(kMethod);
    if (!found)
        return qmd::failure(qmd::kNotFound, kScheduleReadModule, kMethod,
                            {kScheduleClass, bvsid.toString()})
            .AddComment(kMethod);
    return rc;
}

ZQRC BVSchedule::update() {
    if (!stored) return qmd::failure(qmd::kNotStored, kScheduleModule, "BVSchedule::udpate");
    ZQRC rc;
    const BusinessView* step = getBusinessView(rc);
    if (rc != 0) return rc.AddComment("BVSchedule::update");
    if (step && step->getStatus() == BusinessView::Production)
        return qmd::failure(qmd::kStepInProduction, kScheduleModule, "BVSchedule::update");
    qmd::Statement cursor(qmd::controlConnection());
    DIRInsert insert(scheduleTable());
    BVSColumns::Written written;
    rc = BVSColumns::addTo(insert, *this, written);
    if (rc == 0) rc = SQLUpdate(insert, cursor);
    if (rc != 0) return rc.AddComment("Called from BVSchedule::udpate");
    stored = 1;
    return rc;
}

ZQRC BVSchedule::destroyId(DIRId& bvsid, int destroyRel) {
    if (destroyRel) {
        BVSchedule schedule;
        ZQRC rc = schedule.retrieveId(bvsid);
        if (rc == 0) rc = schedule.destroyRelations(bvsid);
        if (rc != 0) return rc.AddComment("BVSchedule::destroyId");
    }
    qmd::Statement cursor(qmd::controlConnection());
    return SQLDeleteId(scheduleTable(), bvsid, cursor);
}

ZQRC BVSchedule::sync_retrieveId(DIRId& bvsid) {
    return sync("BVSchedule::sync_retrieveId", [&] { return retrieveId(bvsid); });
}
