// The view migration: every user view of the catalog re-created with
// RECREATE VIEW, each followed at once, depth first, by the views that
// depend on it, before the next sibling. A view that cannot be re-created
// gets the migration warning and is left as it is; -964 and -912 stop the
// walk at the top level, and -270 with tokens beginning "98" ends it quietly.
#include <cstring>
#include <string>

#include "catprocphases.h"
#include "catprocreport.h"
#include "sqlomem.h"
#include "statementrunner.h"

namespace catalogproc {

namespace {

constexpr std::size_t kName = 129;

// One dependent view, in a block of the allocator; the list runs from the
// last fetched to the first.
struct sqlescat_dep_node {
    char schema[129];
    char name[131];
    sqlescat_dep_node* next;
};

void freeNodes(sqlescat_dep_node* head) {
    while (head) {
        sqlescat_dep_node* next = head->next;
        sqlofmblkEx(head);
        head = next;
    }
}

bool tokensBeginWith98(const sqlca& ca) {
    return ca.sqlerrml >= 2 && ca.sqlerrmc[0] == '9' && ca.sqlerrmc[1] == '8';
}

// Collects the dependents of the view just re-created; the cursor is
// closed before any of them is handled. Answers 0 or the failing code.
std::int32_t collectDependents(sqlca& l, char* schema, char* name, sqlescat_dep_node*& head) {
    if (openCursor(l, 6, {cstring(schema, kName), cstring(name, kName)}) != 0) {
        logCode(kFnRecreateOne, 20, l.sqlcode);
        return l.sqlcode;
    }
    for (;;) {
        char depSchema[kName] = {}, depName[kName] = {};
        const std::int32_t fetched = fetchCursor(l, 6, {cstring(depSchema, kName), cstring(depName, kName)});
        if (fetched == 100) break;
        if (fetched != 0) {
            logCode(kFnRecreateOne, 21, fetched);
            return fetched;
        }
        void* block = nullptr;
        const int rc = sqlogmblk(nullptr, sizeof(sqlescat_dep_node), 0, &block);
        if (rc != 0 || !block) {
            logCode(kFnRecreateOne, 22, rc);
            return rc != 0 ? rc : -930;
        }
        auto* node = static_cast<sqlescat_dep_node*>(block);
        std::memset(node, 0, sizeof *node);
        std::memcpy(node->schema, depSchema, kName);
        std::memcpy(node->name, depName, kName);
        node->next = head;
        head = node;
    }
    if (closeCursor(l, 6) != 0) {
        logCode(kFnRecreateOne, 23, l.sqlcode);
        return l.sqlcode;
    }
    return 0;
}

}  // namespace

std::int32_t sqlescat_recreate_one(sqlca& outcome, const char* schema, const char* name) {
    PhaseTrace trace(kFnRecreateOne);
    sqlca l{};
    const std::string reference = delimited(schema) + "." + delimited(name);
    const std::string statement = "RECREATE VIEW " + reference + " RESOLVE CONSERVATIVE";
    std::int32_t result = 0;
    sqlescat_dep_node* head = nullptr;
    const std::int32_t code = executeImmediate(l, statement.c_str(), static_cast<std::uint16_t>(statement.size()));
    if (code == 0) {
        char s[kName] = {}, n[kName] = {};
        std::strncpy(s, schema, kName - 1);
        std::strncpy(n, name, kName - 1);
        result = collectDependents(l, s, n, head);
        for (sqlescat_dep_node* node = head; result == 0 && node; node = node->next) {
            const std::int32_t c = sqlescat_recreate_one(l, node->schema, node->name);
            if (c != 0) logCode(kFnRecreateOne, 30, c, 2);
        }
    } else if (code == -270 && tokensBeginWith98(l)) {
        result = kRecreateStop;
    } else {
        const std::string warning = reference + " cannot be migrated and should not be used.";
        logData("Migration Warning: ", warning.data(), warning.size(), 1);
        logCode(kFnRecreateOne, 10, code, 4);
        const std::string text = sqlcodeText(code);
        logData("SQLESCAT_RECREATE_ONE: sqlcode ", text.data(), text.size(), 4);
        logData("SQLESCAT_RECREATE_ONE: sqlca ", &l, sizeof l, 4);
        logData("SQLESCAT_RECREATE_ONE: ", statement.data(), statement.size(), 4);
        if (code == -964 || code == -912) {
            outcome.sqlcode = code;
            result = code;
        }
    }
    freeNodes(head);
    if (result != 0 && result != kRecreateStop) outcome = l;
    trace.result(result);
    return result;
}

std::int32_t sqlescat_recreate(sqlca& caller) {
    PhaseTrace trace(kFnRecreate);
    sqlca migration{};
    std::int32_t result = 0;
    bool reported = false;
    if (openCursor(migration, 5) != 0) {
        logCode(kFnRecreate, 10, result = migration.sqlcode);
    } else {
        for (;;) {
            char schema[kName] = {}, name[kName] = {};
            const std::int32_t fetched = fetchCursor(migration, 5, {cstring(schema, kName), cstring(name, kName)});
            if (fetched == 0) {
                const std::int32_t r = sqlescat_recreate_one(migration, schema, name);
                if (r == 0) continue;
                if (r == kRecreateStop) {
                    reported = true;  // section 5 stays open until the unit of work ends
                    break;
                }
                logCode(kFnRecreate, 11, result = r);
                break;
            }
            if (fetched == 100) {
                if (closeCursor(migration, 5) != 0) logCode(kFnRecreate, 12, result = migration.sqlcode);
                break;
            }
            logCode(kFnRecreate, 13, result = fetched);
            break;
        }
    }
    if (result != 0 && !reported) {
        caller = migration;
        const std::string text = sqlcodeText(result);
        logData("SQLESCAT_RECREATE: sqlcode ", text.data(), text.size());
        logData("SQLESCAT_RECREATE: sqlca ", &migration, sizeof migration);
    }
    trace.result(result);
    return result;
}

}  // namespace catalogproc
