// Another writer of the edition table, for the numbering tests: a process
// that inserts rows of its own, each numbered one above the table's highest
// number in one statement, trying again when the server took that number
// first.
//
//   edition_writer <data source> <prefix> <count>
//
// connects (user and password from ZQ_WRITER_USER and ZQ_WRITER_PASSWORD,
// autocommit), writes "ready", waits for a line on standard input, inserts
// count rows of the step "writer" and ends with "inserted <rows> <code>".
#include <cstdlib>
#include <iostream>
#include <string>

#include "ZQOdbc.h"
#include "ZQOdbcConnect.h"
#include "sqlerrors.h"

namespace {

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

ZQRC insertOne(ZQOdbcConnect& c, const ZQSTRING& table) {
    const ZQSTRING insert = "INSERT INTO " + table +
                            " (businessview, editionNumber, status, reschedule, retries, bvtype, StepGroupType)"
                            " SELECT 'writer', COALESCE(MAX(editionNumber), 0) + 1, 4, 0, 0, 0, 0 FROM " + table;
    ZQRC rc;
    do rc = c.executeStmt(insert, 0);
    while (rc.GetSecondaryCode() == kSqlDuplicateKey);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: edition_writer <data source> <prefix> <count>\n";
        return 1;
    }
    ZQOdbcConnect c;
    ZQRC rc = c.connect(argv[1], env("ZQ_WRITER_USER"), env("ZQ_WRITER_PASSWORD"), 0);
    if (rc == 0) rc = c.openSchema(argv[2]);
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    const int count = std::stoi(argv[3]);
    int inserted = 0;
    while (rc == 0 && inserted < count)
        if ((rc = insertOne(c, ZQSTRING(argv[2]) + ".edition")) == 0) ++inserted;
    std::cout << "inserted " << inserted << " " << rc.GetCode() << std::endl;
    (void)c.disconnect();
    ZQOdbc::free();
    return 0;
}
