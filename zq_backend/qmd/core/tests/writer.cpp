// One writer of the two-process test. It reads a step and commits, writes
// "read", waits for a line on standard input, changes one field and
// updates; when the update finds the row changed (3119) it reads the step
// again, changes the field again and updates once more. It ends by writing
// "result <update code> <retry code, or -1>".
//
//   qmd_writer <data source> <prefix> <step id> contact|flag <value>
//
// The user and password come from ZQ_WRITER_USER and ZQ_WRITER_PASSWORD.
#include <cstdlib>
#include <iostream>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: qmd_writer <data source> <prefix> <step id> contact|flag <value>\n";
        return 1;
    }
    const std::string field = argv[4], value = argv[5];
    ZQRC rc = ZQConfiguration::init(argv[1], argv[2], env("ZQ_WRITER_USER"),
                                    env("ZQ_WRITER_PASSWORD"), 1);
    if (rc != 0) {
        std::cout << "init " << rc.GetCode() << std::endl;
        return 2;
    }
    ZQOdbcConnect& c = ZQOdbc::getEnv()->connections[0];
    DIRId id{ZQSTRING(argv[3])};
    std::string result;
    {
        TestStep step;
        rc = step.retrieveId(id);
        // The read ends its unit of work, as an editor that shows an object does.
        if (rc == 0) rc = c.commit();
        std::cout << "read " << rc.GetCode() << std::endl;
        std::string go;
        std::getline(std::cin, go);
        result = updateWithRetry(step, id, [&](TestStep& s) { setField(s, field, value); });
    }
    std::cout << "result " << result << std::endl;
    ZQOdbc::free();
    return 0;
}
