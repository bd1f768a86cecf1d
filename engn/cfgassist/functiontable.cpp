// The function-code table. A code is either unassigned (it answers -3000
// with diagnostic number 12) or names a request, whose operation may still
// be to come; the gates, tags and kinds are those of every request already,
// so that a code refuses in the modes it refuses in before its operation
// is there.
#include "cfgatable.h"

namespace cfga {

namespace {

using enum Gate;

// Marks each code of `codes` with the entry `entry`.
template <size_t N>
constexpr void assign(std::array<FunctionEntry, kFunctionCodes>& table, const int (&codes)[N], FunctionEntry entry) {
    entry.assigned = true;
    for (int code : codes) table[code] = entry;
}

constexpr void assign(std::array<FunctionEntry, kFunctionCodes>& table, int code, FunctionEntry entry) {
    entry.assigned = true;
    table[code] = entry;
}

// The requests of the session, the instances, the connection tests and the
// list releases.
constexpr void sessionAndTests(std::array<FunctionEntry, kFunctionCodes>& t) {
    assign(t, 0, {.run = sessionAlreadyStarted});
    assign(t, 1, {.run = endSession});
    assign(t, 57, {.tag = "cfgldlon", .gate = Mode, .needsData = true, .run = ldapLogOn});
    assign(t, 64, {.run = setLocalMode});
    assign(t, 65, {.run = setSystemMode});
    assign(t, 76, {.run = setRemoteMode});
    assign(t, 187, {.tag = "cfgldlof", .gate = Mode, .run = ldapLogOff});
    assign(t, 222, {.tag = "cfgldenv", .gate = Mode, .run = refreshEnvironment});
    assign(t, 60, {.noData = true});

    assign(t, 3, {.tag = "cfgginst", .needsData = true, .run = copyInstances});
    assign(t, 32, {.needsData = true, .run = currentInstance});
    assign(t, 78, {.noData = true, .run = readInstances});
    assign(t, 79, {.tag = "cfgSwitI", .needsData = true, .run = switchInstance});
    assign(t, 196, {.needsData = true, .run = validParameters});

    assign(t, 13, {.tag = "cfgbndbi", .gate = Mode, .needsData = true, .run = bindPackages});
    assign(t, 40, {.tag = "cfgchgpw", .gate = Mode, .needsData = true, .run = changePassword});
    assign(t, 94, {.tag = "cfgtconn", .gate = Test, .run = testCliList});
    assign(t, 130, {.tag = "cfgtconn", .gate = Test, .run = testClpList});
    assign(t, 131, {.tag = "cfgtconn", .gate = Test, .run = testOdbcList});
    assign(t, 132, {.tag = "cfgtconn", .gate = Test, .run = testAdoList});
    assign(t, 133, {.tag = "cfgtconn", .gate = Test, .run = testOledbList});
    assign(t, 154, {.tag = "cfgbndbu", .gate = Mode, .needsData = true, .run = listBindFiles});
    assign(t, 155, {.tag = "cfgbndco", .gate = Mode, .needsData = true, .run = connectTest});
    assign(t, 156, {.tag = "cfgbnddi", .gate = Mode, .needsData = true, .run = disconnectTest});

    assign(t, {167, 168, 170, 172, 173, 176, 177, 178}, {.run = releasePlainList});
    assign(t, 169, {.run = releaseNodeList});
    assign(t, 171, {.run = releaseStringList});
    assign(t, 174, {.run = releaseAliasList});
    assign(t, {175, 208}, {.run = releaseParameterList});
    assign(t, 179, {.run = releaseCliDsn});
    assign(t, 180, {.run = releaseBlock});
    assign(t, 219, {.run = releaseCliDsnList});
}

// The database-manager and database configuration, the registry variables
// and LDAP.
constexpr void configuration(std::array<FunctionEntry, kFunctionCodes>& t) {
    assign(t, {14, 206, 227}, {.tag = "cfggDbm"});
    assign(t, 91, {.noData = true, .run = readDbmConfig});
    assign(t, 92, {.noData = true, .run = resetThenReadDbmConfig});
    assign(t, {93, 152, 153, 203, 205, 209, 226, 230, 232}, {});
    assign(t, {151, 207}, {.tag = "cfggDbmI"});
    assign(t, 204, {.tag = "cfgcDbm"});
    assign(t, 228, {.tag = "cfgcDb"});

    assign(t, 66, {.tag = "cfggReg", .kind = 9});
    assign(t, 67, {.tag = "cfggReg", .kind = 7});
    assign(t, 68, {.tag = "cfggReg", .kind = 8});
    assign(t, 69, {.tag = "cfgaRegV"});
    assign(t, 70, {.tag = "cfgcRegV"});
    assign(t, 111, {});
    assign(t, 127, {.tag = "cfgdRegV", .kind = 8});
    assign(t, 128, {.tag = "cfgdRegV", .kind = 7});
    assign(t, 129, {.tag = "cfgdRegV", .kind = 9});
    assign(t, {144, 197}, {.kind = 7});
    assign(t, {145, 198}, {.kind = 8});

    assign(t, 188, {.tag = "cfgldcdb", .gate = Mode, .needsData = true, .run = ldapRegisterDatabase});
    assign(t, 189, {.tag = "cfgldudb", .gate = Mode, .needsData = true, .run = ldapDeregisterDatabase});
    assign(t, {190, 199},
           {.tag = "cfgldndc", .gate = Mode, .needsData = true, .run = ldapRegisterNode, .remoteGateTag = "cfgbldndc",
            .afterGate = markLdapNode});
    assign(t, {193, 200},
           {.tag = "cfgldndc", .gate = Mode, .needsData = true, .run = ldapRegisterNode, .remoteGateTag = "cfgbldndc",
            .afterGate = markLdapAdminNode});
    assign(t, 191, {.tag = "cfgldndu", .gate = Mode, .kind = 0, .needsData = true, .run = ldapDeregisterNode});
    assign(t, {192, 194}, {.tag = "cfgldchn", .gate = Mode, .needsData = true, .run = ldapChangeNode});
    assign(t, 195, {.tag = "cfgldndau", .gate = Mode, .kind = 1, .needsData = true, .run = ldapDeregisterNode});
    assign(t, 229, {.tag = "cfgldchd", .gate = Mode, .needsData = true, .run = ldapChangeDatabase});
}

// The directories, discovery, the CLI/ODBC settings, the local protocols
// and the profiles.
constexpr void directoriesAndProfiles(std::array<FunctionEntry, kFunctionCodes>& t) {
    assign(t, 2, {.tag = "cfggDB", .needsData = true, .run = copyDatabases});
    assign(t, {8, 231}, {.tag = "cfgaDb", .needsData = true, .run = addDatabase});
    assign(t, 10, {.tag = "cfgdDB", .needsData = true, .run = deleteDatabase});
    assign(t, 50, {.needsData = true, .run = readDatabaseDirectoryAtPath});
    assign(t, 72, {.needsData = true, .run = changeDatabase});
    assign(t, 110, {.needsData = true, .run = readDatabaseDirectoryOfInstance});
    assign(t, 73, {.noData = true, .run = readDatabaseDirectory});
    assign(t, 85, {.noData = true, .run = resetDatabaseDirectory});
    assign(t, 223, {.tag = "cfgdAlia"});

    // The node directory's codes pass kind 0, the administration node
    // directory's kind 1.
    assign(t, {9, 141}, {.tag = "cfgaNode", .kind = 0, .needsData = true, .run = addNode});
    assign(t, {80, 142}, {.tag = "cfgaANod", .kind = 1, .needsData = true, .run = addNode});
    assign(t, 11, {.tag = "cfgdNode", .kind = 0, .needsData = true, .run = deleteNode});
    assign(t, 33, {.tag = "cfgdANod", .kind = 1, .needsData = true, .run = deleteNode});
    assign(t, 62, {.tag = "cfggNode", .kind = 0, .needsData = true, .run = copyNodes});
    assign(t, 25, {.tag = "cfggANod", .kind = 1, .needsData = true, .run = copyNodes});
    assign(t, 63, {.kind = 0, .needsData = true, .run = changeNode});
    assign(t, 81, {.kind = 1, .needsData = true, .run = changeNode});
    assign(t, 74, {.kind = 0, .noData = true, .run = readNodeDirectory});
    assign(t, 82, {.kind = 1, .noData = true, .run = readNodeDirectory});
    assign(t, 83, {.kind = 0, .noData = true, .run = resetNodeDirectory});
    assign(t, 84, {.kind = 1, .noData = true, .run = resetNodeDirectory});
    assign(t, 220, {.tag = "cfgfmNod", .kind = 0, .needsData = true, .run = matchNodes});
    assign(t, 221, {.tag = "cfgfmNod", .kind = 1, .needsData = true, .run = matchNodes});

    assign(t, 17, {.tag = "cfgDscvS"});
    assign(t, 77, {.noData = true});
    assign(t, 146, {});
    assign(t, 148, {.tag = "cfgqDscv"});

    assign(t, 41, {.needsData = true, .run = odbcOptimizeList});
    // The pairs of the CLI/ODBC settings: the system's kind 2 first, the
    // user's kind 1 second (185 and 186 the other way round).
    for (int code : {95, 97}) {
        assign(t, code, {.kind = 2, .noData = true});
        assign(t, code + 1, {.kind = 1, .noData = true});
    }
    assign(t, 105, {.kind = 2});
    assign(t, 106, {.kind = 1});
    struct Pair {
        int code;
        const char* tag;
    };
    for (Pair pair : {Pair{99, "cfggCliL"}, Pair{101, "cfgCaCli"}, Pair{103, "cfguCli"}, Pair{108, "cfggCli"},
                      Pair{217, "cfggClDL"}}) {
        assign(t, pair.code, {.tag = pair.tag, .kind = 2});
        assign(t, pair.code + 1, {.tag = pair.tag, .kind = 1});
    }
    assign(t, 185, {.tag = "cfgOpCli", .kind = 1});
    assign(t, 186, {.tag = "cfgOpCli", .kind = 2});

    assign(t, {38, 39, 134, 135, 136, 138, 139, 140, 157, 161, 163, 165, 166, 181, 182, 184, 201, 202, 212, 213,
               215, 216},
           {});
    assign(t, {137, 158, 162, 164}, {.noData = true});

    assign(t, 47, {.tag = "cfgExpP", .gate = Profile, .afterGate = presetFullExport});
    assign(t, 150, {.tag = "cfgExpP", .gate = Profile, .beforeGate = presetSelectedExport});
    assign(t, 4, {.tag = "cfgrprof", .gate = Profile, .remoteRuns = true});
    assign(t, {107, 147}, {});
    assign(t, 112, {.tag = "cfgcProf"});
    assign(t, 48, {.gate = Profile, .noData = true});
}

// The services of the library that the other tasks reach: the server
// tasks, the DCS directory and the ODBC data sources.
constexpr void services(std::array<FunctionEntry, kFunctionCodes>& t) {
    assign(t, {19, 29, 35, 42, 43, 51, 52}, {});
    assign(t, 55, {.tag = "cfgtconn", .gate = Test});
    assign(t, 45, {.needsData = true, .run = changeDcsEntry});
    assign(t, 86, {.noData = true, .run = readDcsDirectory});
    assign(t, 87, {.noData = true, .run = resetDcsDirectory});
    assign(t, {88, 149}, {.tag = "cfgaDCS", .needsData = true, .run = addDcsEntry});
    assign(t, 89, {.tag = "cfgdDCS", .needsData = true, .run = deleteDcsEntry});
    assign(t, 90, {.tag = "cfggDCS", .needsData = true, .run = copyDcsEntries});
    // The pairs of the ODBC data sources: the system's kind 2 first, the
    // user's kind 1 second.
    struct Pair {
        int code;
        const char* tag;
        Operation run;
        bool noData;
    };
    for (Pair pair : {Pair{113, nullptr, readOdbcSources, true}, Pair{115, "cfggODBL", copyOdbcSources, false},
                      Pair{117, nullptr, resetOdbcSources, true}, Pair{119, "cfgaODBC", addOdbcSource, false},
                      Pair{121, "cfguODBC", removeOdbcSource, false}, Pair{123, "cfggODBC", getOdbcSource, false},
                      Pair{125, nullptr, renameOdbcSource, false}}) {
        for (int kind : {2, 1})
            assign(t, pair.code + (kind == 1 ? 1 : 0),
                   {.tag = pair.tag, .kind = kind, .noData = pair.noData, .needsData = !pair.noData, .run = pair.run});
    }
    assign(t, 143, {.gate = Profile});
}

constexpr std::array<FunctionEntry, kFunctionCodes> makeTable() {
    std::array<FunctionEntry, kFunctionCodes> table{};
    sessionAndTests(table);
    configuration(table);
    directoriesAndProfiles(table);
    services(table);
    return table;
}

constexpr std::array<FunctionEntry, kFunctionCodes> kTable = makeTable();

// The codes that name no request.
constexpr int kUnassigned[] = {5,  6,  7,  12, 15, 16, 18, 20, 21, 22,  23,  24,  26,  27,  28,  30,  31,  34,  36,  37,
                               44, 46, 49, 53, 54, 56, 58, 59, 61, 71, 75, 159, 160, 183, 210, 211, 214, 224, 225};

constexpr bool unassignedExactly() {
    int assigned = 0;
    for (const FunctionEntry& entry : kTable) assigned += entry.assigned ? 1 : 0;
    for (int code : kUnassigned)
        if (kTable[code].assigned) return false;
    return assigned + static_cast<int>(std::size(kUnassigned)) == kFunctionCodes;
}
static_assert(unassignedExactly(), "the table names every code but the 39 unassigned");

}  // namespace

const std::array<FunctionEntry, kFunctionCodes>& functionTable() { return kTable; }

}  // namespace cfga
