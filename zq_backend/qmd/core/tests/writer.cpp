// One writer of the two-process tests.
//
//   qmd_writer <data source> <prefix> <step id> contact|flag <value>
//
// reads a step and commits, writes "read", waits for a line on standard
// input, changes one field and updates; when the update finds the row
// changed (3119) it reads the step again, changes the field again and
// updates once more. It ends by writing "result <update code> <retry code,
// or -1>".
//
//   qmd_writer <data source> <prefix> create step|site <count>
//
// writes "ready", waits for a line on standard input, then creates count
// steps or sites in units of work of twenty objects, rolling back the first
// unit, committing the next, and so on; it writes "id <id>" for every object
// of a committed unit and ends with "created <code>".
//
// The user and password come from ZQ_WRITER_USER and ZQ_WRITER_PASSWORD.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "TestObjects.h"
#include "ZQConfiguration.h"
#include "ZQOdbc.h"

namespace {

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void setField(TestStep& step, const std::string& field, const std::string& value) {
    if (field == "contact")
        step.contact = value;
    else
        step.persistentFlag = static_cast<short>(std::stoi(value));
}

// A new step or site named "<process> <number>"; its id when stored.
template <class Kind>
ZQRC createOne(int number, std::string& id) {
    Kind object;
    ZQRC rc = object.setName(std::to_string(getpid()) + " " + std::to_string(number));
    if (rc == 0) rc = object.create();
    id = object.getDIRId().toString().toAscii();
    return rc;
}

ZQRC createMany(ZQOdbcConnect& c, bool steps, int count) {
    constexpr int kUnit = 20;
    std::vector<std::string> unit;
    for (int i = 0; i < count; ++i) {
        std::string id;
        ZQRC rc = steps ? createOne<TestStep>(i, id) : createOne<TestSite>(i, id);
        if (rc != 0) return rc;
        unit.push_back(id);
        if (unit.size() < kUnit && i + 1 < count) continue;
        const bool keep = (i / kUnit) % 2 == 1;
        if (ZQRC rc = keep ? c.commit() : c.rollback(); rc != 0) return rc;
        if (keep)
            for (const std::string& kept : unit) std::cout << "id " << kept << "\n";
        unit.clear();
    }
    std::cout.flush();
    return ZQRC();
}

// The update of one step by two writers.
std::string updateStep(ZQOdbcConnect& c, const std::string& stepId, const std::string& field,
                       const std::string& value) {
    DIRId id{ZQSTRING(stepId)};
    TestStep step;
    ZQRC rc = step.retrieveId(id);
    // The read ends its unit of work, as an editor that shows an object does.
    if (rc == 0) rc = c.commit();
    std::cout << "read " << rc.GetCode() << std::endl;
    std::string go;
    std::getline(std::cin, go);
    return updateWithRetry(step, id, [&](TestStep& s) { setField(s, field, value); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: qmd_writer <data source> <prefix> <step id> contact|flag <value>\n"
                     "       qmd_writer <data source> <prefix> create step|site <count>\n";
        return 1;
    }
    const std::string third = argv[3], field = argv[4], value = argv[5];
    ZQRC rc = ZQConfiguration::init(argv[1], argv[2], env("ZQ_WRITER_USER"),
                                    env("ZQ_WRITER_PASSWORD"), 1);
    ZQOdbcConnect& c = ZQOdbc::getEnv()->connections[0];
    // Reading the configuration began a unit of work; on SQLite its snapshot
    // would keep this writer from writing once the other one has committed.
    if (rc == 0) rc = c.rollback();
    if (rc != 0) {
        std::cout << "init " << rc.GetCode() << std::endl;
        return 2;
    }
    if (third == "create") {
        std::cout << "ready" << std::endl;
        std::string go;
        std::getline(std::cin, go);
        rc = createMany(c, field == "step", std::stoi(value));
        std::cout << "created " << rc.GetCode() << std::endl;
    } else {
        const std::string result = updateStep(c, third, field, value);
        std::cout << "result " << result << std::endl;
    }
    ZQOdbc::free();
    return 0;
}
