/*
 * Carries one create or drop of a database to the other nodes of the instance, and runs such a
 * request on the node that receives it. The sending side packs the database into one body and
 * calls the nodes one after the other; the receiving side unpacks it, works on its NodeDatabases
 * and answers with an sqlca. requestOf and readRequest must agree on field order and on which
 * fields a drop leaves out. A create stops at the first failure and undoes itself, while a drop
 * goes on.
 */
#include "overnodes.h"

#include <cstring>
#include <vector>

#include "kvtnumbers.h"
#include "requestframe.h"
#include "sqlca.h"
#include "sqlk.h"
#include "sqlt.h"
#include "sqlzkrcb.h"

namespace kvtinstd {

namespace {

constexpr int32_t kSqlUnknownRequest = -901;
constexpr uint32_t kRequestRoom = 4096;

// The length goes first in two bytes, low byte first, and no terminator follows: 300 characters
// start with 2C 01.
void putText(std::vector<uint8_t>& body, const std::string& text) {
    body.push_back(uint8_t(text.size() & 0xFF));
    body.push_back(uint8_t(text.size() >> 8));
    body.insert(body.end(), text.begin(), text.end());
}

// A drop of number 3, name "AB" and an empty path takes 4 + 4 + 2 = 10 bytes.
std::vector<uint8_t> requestOf(const DatabaseOnNodes& d, bool create) {
    std::vector<uint8_t> body(4);
    const uint32_t number = uint32_t(d.number);
    std::memcpy(body.data(), &number, 4);
    putText(body, d.name);
    putText(body, d.path);
    if (create)
        for (const std::string* text : {&d.codeSet, &d.territory, &d.owner}) putText(body, *text);
    return body;
}

// The other nodes of the instance, ascending.
std::vector<int> otherNodes() {
    // The list ends at its first negative entry. Without a control block it stays empty, so a
    // create or drop calls nobody and answers 0.
    std::vector<int> nodes;
    const SQLZ_KRCB* k = sqlz_krcbp;
    for (int i = 0; k && i <= SQLZ_MAX_NODES && k->nodeList[i] >= 0; ++i)
        if (k->nodeList[i] != k->nodeNumber) nodes.push_back(k->nodeList[i]);
    return nodes;
}

// The node's outcome of one call: its SQL code, or the transport's.
int32_t callNode(int node, uint32_t code, const std::vector<uint8_t>& body) {
    sqlca ca{};
    (void)kvtPartCall(nullptr, node, code, body.data(), uint32_t(body.size()), &ca, nullptr, 0, nullptr);
    if (ca.sqlcode < 0) {
        const std::string text = "Node " + std::to_string(node) + " did not take its part of a database";
        sqlt_logerr_str(1, 11, 3, text.c_str(), &ca.sqlcode, sizeof ca.sqlcode, SQLT_LEVEL_ERROR);
    }
    return ca.sqlcode;
}

struct Received {
    DatabaseOnNodes database;
    bool valid = false;
};

// Leaves valid false unless each check passes. The length test must precede the subtraction of 4,
// which is unsigned.
Received readRequest(const uint8_t* body, uint32_t length, bool create) {
    Received r;
    if (length < 4) return r;
    uint32_t number = 0;
    std::memcpy(&number, body, 4);
    char name[9], path[kvt::agent::kMaxDatabasePath + 1], codeSet[33], territory[33], owner[129];
    const int rc = create ? kvt::agent::readTextFields(body + 4, length - 4,
                                                       {{name, sizeof name},
                                                        {path, sizeof path},
                                                        {codeSet, sizeof codeSet},
                                                        {territory, sizeof territory},
                                                        {owner, sizeof owner}})
                          : kvt::agent::readTextFields(body + 4, length - 4, {{name, sizeof name}, {path, sizeof path}});
    // The number is compared unsigned, so a -1 arrives as 4294967295 and is refused as too large.
    if (rc != 0 || !name[0] || number == 0 || number > 99999) return r;
    r.database.number = int(number);
    r.database.name = name;
    r.database.path = path;
    if (create) {
        r.database.codeSet = codeSet;
        r.database.territory = territory;
        r.database.owner = owner;
    }
    r.valid = true;
    return r;
}

// The directory entry comes second; when it fails, the new database is dropped and the entry's
// code is returned, not the drop's.
int32_t createHere(NodeDatabases& databases, const DatabaseOnNodes& d) {
    if (const int32_t rc = databases.createNumbered(d.path, d.codeSet, d.territory, d.owner, d.number)) return rc;
    const int32_t rc = databases.addLocalEntry(d.name, d.path, d.number);
    if (rc) (void)databases.dropNumbered(d.name, d.path, d.number);
    return rc;
}

}  // namespace

// With other nodes 1, 2 and 3 and a failure on 2, only node 1 gets the drop and 3 is never asked.
// A warning (above 0) counts as made.
int32_t createOnOtherNodes(const DatabaseOnNodes& database) {
    const std::vector<uint8_t> body = requestOf(database, true);
    std::vector<int> made;
    for (int node : otherNodes()) {
        const int32_t rc = callNode(node, KVT_PART_REQUEST_CREATEDB, body);
        if (rc >= 0) {
            made.push_back(node);
            continue;
        }
        const std::vector<uint8_t> drop = requestOf(database, false);
        for (int back : made) (void)callNode(back, KVT_PART_REQUEST_DROPDB, drop);
        return rc;
    }
    return 0;
}

int32_t dropOnOtherNodes(const DatabaseOnNodes& database) {
    const std::vector<uint8_t> body = requestOf(database, false);
    int32_t first = 0;
    for (int node : otherNodes()) {
        const int32_t rc = callNode(node, KVT_PART_REQUEST_DROPDB, body);
        // Later failures do not replace the first one, and the remaining nodes are still asked.
        if (rc < 0 && first == 0) first = rc;
    }
    return first;
}

// A failed request travels in the sqlca; the return value is only that of sending the answer. The
// body is received before the code is judged, so an unknown request is taken in and answered too.
int instanceRequest(NodeDatabases& databases, void* transport, uint32_t code) {
    uint8_t body[kRequestRoom];
    uint32_t length = 0;
    sqlca ca{};
    std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
    ca.sqlcabc = sizeof ca;
    const bool create = code == uint32_t(KVT_PART_REQUEST_CREATEDB);
    if (kvtPartReceiveCall(transport, body, sizeof body, &length) != 0 ||
        (!create && code != uint32_t(KVT_PART_REQUEST_DROPDB))) {
        ca.sqlcode = kSqlUnknownRequest;
        return kvtPartAnswerCall(transport, &ca, nullptr, 0);
    }
    const Received r = readRequest(body, length, create);
    if (!r.valid) ca.sqlcode = kSqlUnknownRequest;
    else if (create) ca.sqlcode = createHere(databases, r.database);
    else ca.sqlcode = databases.dropNumbered(r.database.name, r.database.path, r.database.number);
    return kvtPartAnswerCall(transport, &ca, nullptr, 0);
}

}  // namespace kvtinstd
