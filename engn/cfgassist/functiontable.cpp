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
    assign(t, 60, {.noData = true, .run = reloadSession});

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
    assign(t, 14, {.tag = "cfggDbm", .needsData = true, .run = copyDbmConfig});
    assign(t, 91, {.noData = true, .run = readDbmConfig});
    assign(t, 92, {.noData = true, .run = resetThenReadDbmConfig});
    assign(t, 93, {.needsData = true, .run = changeDbmParameter});
    assign(t, 151, {.tag = "cfggDbmI", .needsData = true, .run = dbmParameterInfo});
    assign(t, 152, {.needsData = true, .run = readDbmDefaults});
    assign(t, 153, {.needsData = true, .run = readDbmAttached});
    assign(t, 209, {.needsData = true, .run = loadDbConfig});
    assign(t, 232, {.needsData = true, .run = loadDbConfigConnected});
    assign(t, {206, 227}, {.tag = "cfggDbm", .needsData = true, .run = copyDbConfig});
    assign(t, 203, {.needsData = true, .run = readDbDefaults});
    assign(t, 205, {.needsData = true, .run = readDbConnected});
    assign(t, {226, 230}, {.needsData = true, .run = readDbConnectedAtNode});
    assign(t, 204, {.tag = "cfgcDbm", .needsData = true, .run = changeDbParameter});
    assign(t, 228, {.tag = "cfgcDb", .needsData = true, .run = changeDbParameterConnected});
    assign(t, 207, {.tag = "cfggDbmI", .needsData = true, .run = dbParameterInfo});

    assign(t, 66, {.tag = "cfggReg", .kind = 9, .needsData = true, .run = copyRegistry});
    assign(t, 67, {.tag = "cfggReg", .kind = 7, .needsData = true, .run = copyRegistry});
    assign(t, 68, {.tag = "cfggReg", .kind = 8, .needsData = true, .run = copyRegistry});
    assign(t, 69, {.tag = "cfgaRegV", .needsData = true, .run = setRegistryVariable});
    assign(t, 70, {.tag = "cfgcRegV", .needsData = true, .run = changeRegistryVariable});
    assign(t, 111, {.needsData = true, .run = readRegistryNames});
    assign(t, 127, {.tag = "cfgdRegV", .kind = 8, .needsData = true, .run = deleteRegistryVariable});
    assign(t, 128, {.tag = "cfgdRegV", .kind = 7, .needsData = true, .run = deleteRegistryVariable});
    assign(t, 129, {.tag = "cfgdRegV", .kind = 9, .needsData = true, .run = deleteRegistryVariable});
    assign(t, 144, {.kind = 7, .noData = true, .run = deleteAllRegistryVariables});
    assign(t, 145, {.kind = 8, .noData = true, .run = deleteAllRegistryVariables});
    assign(t, 197, {.kind = 7, .noData = true, .run = loadRegistry});
    assign(t, 198, {.kind = 8, .noData = true, .run = loadRegistry});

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
    assign(t, 223, {.tag = "cfgdAlia", .needsData = true, .run = deleteAlias});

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

    assign(t, 17, {.tag = "cfgDscvS", .needsData = true, .run = copyDiscoveredSystems});
    assign(t, 77, {.noData = true, .run = readDiscoveredSystems});
    assign(t, 146, {.needsData = true, .run = discoverSystem});
    assign(t, 148, {.tag = "cfgqDscv", .needsData = true, .run = discoveredInstance});

    assign(t, 41, {.needsData = true, .run = odbcOptimizeList});
    // The pairs of the CLI/ODBC settings: the system's kind 2 first, the
    // user's kind 1 second (185 and 186 the other way round).
    struct Pair {
        int code;
        const char* tag;
        Operation run;
        bool noData;
    };
    for (Pair pair : {Pair{95, nullptr, readCliSources, true}, Pair{97, nullptr, resetCliSources, true},
                      Pair{99, "cfggCliL", listCliSources, false}, Pair{101, "cfgCaCli", addCliSource, false},
                      Pair{103, "cfguCli", removeCliSource, false}, Pair{105, nullptr, changeCliSource, false},
                      Pair{108, "cfggCli", getCliSource, false}, Pair{217, "cfggClDL", copyCliSources, false}}) {
        for (int kind : {2, 1})
            assign(t, pair.code + (kind == 1 ? 1 : 0),
                   {.tag = pair.tag, .kind = kind, .noData = pair.noData, .needsData = !pair.noData, .run = pair.run});
    }
    assign(t, 185, {.tag = "cfgOpCli", .kind = 1, .needsData = true, .run = optimizeCliSource});
    assign(t, 186, {.tag = "cfgOpCli", .kind = 2, .needsData = true, .run = optimizeCliSource});

    assign(t, 137, {.noData = true, .run = readTcpip});
    assign(t, 158, {.noData = true, .run = readNetbios});
    assign(t, 162, {.noData = true, .run = readNpipe});
    assign(t, 164, {.noData = true, .run = readAppc});
    struct Protocol {
        int code;
        Operation run;
    };
    for (Protocol protocol :
         {Protocol{134, getProtocolFlags}, Protocol{135, getTcpip}, Protocol{157, getNetbios}, Protocol{161, getNpipe},
          Protocol{163, getAppc}, Protocol{201, getAppcModes}, Protocol{202, getAppcLinkHeader},
          Protocol{138, addServicesEntry}, Protocol{212, verifyServicesEntry}, Protocol{139, deleteServicesEntry},
          Protocol{140, getPortNumber}, Protocol{216, readAppcValues}, Protocol{136, getIpAddress},
          Protocol{181, defaultTcpip}, Protocol{182, defaultNetbios}, Protocol{184, defaultAppc},
          Protocol{213, verifyNetbiosName}, Protocol{165, generateNetbiosName}, Protocol{166, saveNetbios},
          Protocol{38, saveAppc}, Protocol{39, saveLocalAppc}})
        assign(t, protocol.code, {.needsData = true, .run = protocol.run});
    // Its record is the administration server's: it goes on unread.
    assign(t, 215, {.run = forwardProtocolRequest});

    assign(t, 47,
           {.tag = "cfgExpP", .gate = Profile, .needsData = true, .run = exportProfile, .afterGate = presetFullExport});
    assign(t, 150, {.tag = "cfgExpP",
                    .gate = Profile,
                    .needsData = true,
                    .run = exportProfile,
                    .beforeGate = presetSelectedExport});
    assign(t, 4, {.tag = "cfgrprof", .gate = Profile, .needsData = true, .run = readProfile, .remoteRuns = true});
    assign(t, {107, 147}, {.needsData = true, .run = profileContents});
    assign(t, 112, {.tag = "cfgcProf", .run = catalogFromProfile});
    assign(t, 48, {.tag = "cfgImpP", .gate = Profile, .noData = true, .run = importClientProfile});
}

// The services of the library that the other tasks reach: the server
// tasks, the DCS directory and the ODBC data sources.
constexpr void services(std::array<FunctionEntry, kFunctionCodes>& t) {
    // The server configuration tasks go to the administration server in every mode.
    assign(t, 19, {.needsData = true, .run = serverGenerateProfile});
    assign(t, 29, {.needsData = true, .run = serverValues, .beforeGate = clearServerValues});
    assign(t, 35, {.needsData = true, .run = serverUpdateKvtcomm});
    assign(t, 42, {.needsData = true, .run = serverVerifyValues});
    assign(t, 43, {.needsData = true, .run = serverApplyValues});
    assign(t, 51, {.needsData = true, .run = serverSpmParms, .beforeGate = clearSpmRequest});
    assign(t, 52, {.needsData = true, .run = serverUpdateSpmParms});
    assign(t, 55, {.tag = "cfgtconn", .gate = Test, .needsData = true, .run = serverTestConnect});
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
    assign(t, 143, {.gate = Profile, .run = importServerProfile});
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
