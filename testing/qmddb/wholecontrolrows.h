// Test support for the benchmarks of the tag programs: a whole control
// database's rows written fast, beside the system's own way of writing them
// (the import) and as the fixture of a reader (the export). One template row
// of each class is stored through the metadata library; every other row is
// a copy of its template under its own id and names, written with one
// prepared INSERT ... SELECT per table (CopyInsert) and one prepared insert
// of relationship rows, committed after each source and each process.
//
// The shape (WholeFile): 200 sources, the second half warehouses, of 50
// tables of 30 columns each, and 5,000 steps in 50 processes; each step
// reads a table of a source and writes one of a warehouse, its process
// holding both. With cascades, each step but a process's last starts the
// next one when it succeeds, and each process but the last starts the next.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "Process.h"
#include "QmdDatabase.h"
#include "ZQOdbcCursor.h"

namespace qmdtest::whole {

inline void check(const ZQRC& rc) {
    if (rc != 0) {
        std::fprintf(stderr, "failed: %d/%d %s %s\n", rc.GetCode(), rc.GetSecondaryCode(),
                     rc.GetMethodName().toAscii().c_str(), rc.GetSystemMessage().toAscii().c_str());
        std::abort();
    }
}

// One prepared INSERT ... SELECT that copies the template row of a table
// (the row whose id is templateId) under the values of its own columns:
// the id as 10 characters, the others as texts. Values are given in the
// order of own.
class CopyInsert {
public:
    CopyInsert(QmdDatabase& db, const char* table, const std::string& templateId,
               std::vector<std::string> own)
        : own_(std::move(own)), values_(own_.size()) {
        insert_.connection = &db.connection();
        std::string names, selected;
        std::vector<std::size_t> order;
        for (const std::string& c : columnsOf(db, table)) {
            const std::string sql = db.connection().dialect().column(c.c_str()).toAscii();
            names += (names.empty() ? "" : ", ") + sql;
            std::size_t at = 0;
            while (at < own_.size() && strcasecmp(own_[at].c_str(), c.c_str()) != 0) ++at;
            selected += (selected.empty() ? "" : ", ") + (at < own_.size() ? std::string("?") : sql);
            if (at < own_.size()) order.push_back(at);
        }
        if (order.size() != own_.size()) {
            std::fprintf(stderr, "%s: not every column of the copy is in the table\n", table);
            std::abort();
        }
        check(insert_.prepare("INSERT INTO " + db.table(table) + " (" + ZQSTRING(names) + ") SELECT " +
                              ZQSTRING(selected) + " FROM " + db.table(table) + " WHERE rztid = '" +
                              ZQSTRING(templateId) + "'"));
        for (std::size_t i = 0; i < order.size(); ++i) {
            Value& v = values_[order[i]];
            const bool id = strcasecmp(own_[order[i]].c_str(), "rztid") == 0;
            check(insert_.bindParameter(static_cast<unsigned>(i + 1), SQL_PARAM_INPUT, id ? SQL_C_CHAR : SQL_C_WCHAR,
                                        id ? SQL_CHAR : SQL_VARCHAR, id ? 10 : 128, 0,
                                        id ? static_cast<void*>(v.id) : static_cast<void*>(v.text), 0, &v.length));
        }
    }

    void run(std::initializer_list<std::string> values) {
        std::size_t i = 0;
        for (const std::string& value : values) {
            Value& v = values_[i];
            if (strcasecmp(own_[i++].c_str(), "rztid") == 0) {
                std::snprintf(v.id, sizeof v.id, "%s", value.c_str());
                continue;
            }
            const ZQSTRING text(value);
            std::copy(text.begin(), text.end(), v.text);
            v.text[text.size()] = 0;
        }
        check(insert_.execute());
    }

private:
    struct Value {
        char id[11] = {};
        SQLWCHAR text[129] = {};
        SQLLEN length = SQL_NTS;
    };
    static std::vector<std::string> columnsOf(QmdDatabase& db, const char* table) {
        ZQOdbcCursor cursor;
        cursor.connection = &db.connection();
        check(cursor.prepare("SELECT * FROM " + db.table(table) + " WHERE 1 = 0"));
        // Run before its columns are asked for: the PostgreSQL driver answers a
        // statement that has not run by describing it in a result of its own,
        // which it never frees.
        check(cursor.execute());
        SQLSMALLINT count = 0;
        SQLNumResultCols(cursor.hstmt, &count);
        std::vector<std::string> columns;
        for (SQLUSMALLINT i = 1; i <= count; ++i) {
            SQLCHAR name[129] = {};
            SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(cursor.hstmt, i, name, sizeof name, &length, &type, &size, &digits, &nullable);
            columns.emplace_back(reinterpret_cast<char*>(name));
        }
        return columns;
    }

    ZQOdbcCursor insert_;
    std::vector<std::string> own_;
    std::vector<Value> values_;
};

// The template source that every baseline insert copies.
inline std::string templateSource(QmdDatabase& db, const char* name) {
    InformationResource model;
    check(model.setName(name));
    check(model.setDbType(IR_DBTYPE_KVT_FAMILY));
    check(model.setDbName("SALES"));
    check(model.setHostName("dbhost.example"));
    check(model.create(1));
    check(db.connection().commit());
    return model.getDIRId().toString().toAscii();
}

struct WholeFile {
    int sources = 200;  // the second half warehouses
    int tables = 50;
    int columns = 30;
    int steps = 5000;
    int processes = 50;

    long objects() const {
        const long allTables = static_cast<long>(sources) * tables;
        return sources + allTables + allTables * columns + steps + processes;
    }
    // The tables a step reads (a source's) and writes (a warehouse's).
    int readSource(int step) const { return step / tables; }
    int writeSource(int step) const { return sources / 2 + step / tables; }
    int stepsPerProcess() const { return steps / processes; }
};

inline std::string number3(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}
inline std::string sourceName(int s) { return "S" + number3(s); }
inline std::string tableName(int t) { return "T" + number3(t); }
// The template rows that the baseline copies, one of each class (stored
// once, kept by every reset), and their ids.
struct Templates {
    std::string source, table, column, step, process;
    std::string ids() const { return "'" + source + "', '" + table + "', '" + column + "', '" + step + "', '" + process + "'"; }
};

inline const Templates& templates(QmdDatabase& db) {
    static const Templates kept = [&db] {
        Templates t;
        t.source = templateSource(db, "whole template");
        DataResource table;
        check(table.setSchemaName("dbo"));
        check(table.setTableName("TEMPLATE"));
        InformationResource source;
        check(source.retrieve("whole template"));
        check(source.createDataResource(&table));
        Attribute column;
        check(column.setName("TEMPLATE"));
        check(column.setNativeDataType("INTEGER"));
        check(column.setODBCDataType("INTEGER"));
        check(table.createAttribute(&column, 1));
        BusinessView step;
        check(step.setName("whole template"));
        step.setBVType(2);
        check(step.create(1));
        Process process;
        check(process.setName("whole template"));
        check(process.create(1));
        check(db.connection().commit());
        t.table = table.getDIRId().toString().toAscii();
        t.column = column.getDIRId().toString().toAscii();
        t.step = step.getDIRId().toString().toAscii();
        t.process = process.getDIRId().toString().toAscii();
        return t;
    }();
    return kept;
}

// The rows: one per object and one per relation, through one prepared
// statement per table, committed after each source and each process.
class WholeRows {
public:
    WholeRows(QmdDatabase& db, const WholeFile& f, bool cascades = false)
        : db_(db),
          f_(f),
          cascades_(cascades),
          source_(db, "inforesource", templates(db).source, {"rztid", "name", "dbname"}),
          table_(db, "dataresource", templates(db).table, {"rztid", "name", "IRName", "largeTableName"}),
          column_(db, "attribute", templates(db).column,
                  {"rztid", "name", "IRName", "largeDRTableName", "largeName"}),
          step_(db, "businessview", templates(db).step, {"rztid", "name"}),
          process_(db, "process", templates(db).process, {"rztid", "name"}) {
        relation_.connection = &db.connection();
        check(relation_.prepare("INSERT INTO " + db.table("relationship") +
                                " (relation_name, source_rztid, target_rztid) VALUES (?, ?, ?)"));
        for (unsigned i = 0; i < 3; ++i) {
            SQLCHAR* into = i == 0 ? relationName_ : i == 1 ? sourceId_ : targetId_;
            check(relation_.bindParameter(i + 1, SQL_PARAM_INPUT, SQL_C_CHAR, i == 0 ? SQL_VARCHAR : SQL_CHAR,
                                          i == 0 ? 20 : 10, 0, into, 0, &nts_[i]));
        }
    }

    void run() {
        next_ = 0;
        for (int s = 0; s < f_.sources; ++s) {
            const std::string ir = id();
            source_.run({ir, sourceName(s), "DB" + number3(s)});
            for (int t = 0; t < f_.tables; ++t) {
                const std::string dr = id();
                table_.run({dr, tableName(t), sourceName(s), tableName(t)});
                relate("IR_TO_DR_Rel", ir, dr);
                for (int c = 0; c < f_.columns; ++c) {
                    const std::string attr = id();
                    column_.run({attr, "C" + number3(c), sourceName(s), tableName(t), "C" + number3(c)});
                    relate("DR_TO_Attr_Rel", dr, attr);
                }
                tableIds_.push_back(dr);
            }
            check(db_.connection().commit());
        }
        std::string lastProcess;
        for (int p = 0; p < f_.processes; ++p) {
            const std::string pr = id();
            std::string lastStep;
            process_.run({pr, "P" + number3(p)});
            for (int k = 0; k < f_.stepsPerProcess(); ++k) {
                const int i = p * f_.stepsPerProcess() + k;
                const std::string& reads = tableIds_[f_.readSource(i) * f_.tables + i % f_.tables];
                const std::string& writes = tableIds_[f_.writeSource(i) * f_.tables + i % f_.tables];
                relate("Process_TO_DR", pr, reads);
                relate("Process_TO_DR", pr, writes);
                const std::string bv = id();
                step_.run({bv, "STEP" + std::to_string(i)});
                relate("Process_TO_BV", pr, bv);
                relate("BV_TO_Output_DR", bv, writes);
                relate("BV_TO_Input_DR", bv, reads);
                if (cascades_ && !lastStep.empty()) relate("BV_POSTCASCADE_TO_BV", lastStep, bv);
                lastStep = bv;
            }
            if (cascades_ && !lastProcess.empty()) relate("Process_TO_PRPOSTCAS", lastProcess, pr);
            lastProcess = pr;
            check(db_.connection().commit());
        }
        tableIds_.clear();
    }

private:
    std::string id() {
        char text[11];
        std::snprintf(text, sizeof text, "W%09ld", next_++);
        return text;
    }
    void relate(const char* name, const std::string& source, const std::string& target) {
        std::snprintf(reinterpret_cast<char*>(relationName_), sizeof relationName_, "%s", name);
        std::snprintf(reinterpret_cast<char*>(sourceId_), sizeof sourceId_, "%s", source.c_str());
        std::snprintf(reinterpret_cast<char*>(targetId_), sizeof targetId_, "%s", target.c_str());
        check(relation_.execute());
    }

    QmdDatabase& db_;
    const WholeFile& f_;
    const bool cascades_;
    CopyInsert source_, table_, column_, step_, process_;
    ZQOdbcCursor relation_;
    SQLCHAR relationName_[21] = {}, sourceId_[11] = {}, targetId_[11] = {};
    SQLLEN nts_[3] = {SQL_NTS, SQL_NTS, SQL_NTS};
    long next_ = 0;
    std::vector<std::string> tableIds_;
};

// Every row but the templates' in the tables that the file fills.
inline void removeWholeFileRows(QmdDatabase& db) {
    const std::string keep = templates(db).ids();
    for (const char* table : {"inforesource", "dataresource", "attribute", "businessview", "process", "Map",
                              "rztstrings", "binarydata"})
        check(db.exec("DELETE FROM " + db.table(table) + " WHERE rztid NOT IN (" + ZQSTRING(keep) + ")"));
    check(db.exec("DELETE FROM " + db.table("relationship") + " WHERE source_rztid NOT IN (" + ZQSTRING(keep) +
                  ") OR target_rztid NOT IN (" + ZQSTRING(keep) + ")"));
    check(db.connection().commit());
}

}  // namespace qmdtest::whole
