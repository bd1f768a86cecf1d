// The table class's Import through the management host (wbemhost: the
// provider loaded as a library, the call under a client identity): 100,000
// rows of a DEL file that kvtgen wrote, REPLACE INTO a table of an INTEGER,
// a VARCHAR and a DECIMAL column (request 25, the import utility on the
// provider's connection), beside the back end's own client loading the
// same file into a table of the same shape (sqlite3's .import on the
// schema's file; psql's \copy on the PostgreSQL leg), each after emptying
// its table, in alternating rounds; rows per second of both and the ratio
// (goal: at least 0.3). On the store that ZQ_TEST_DB chooses.
//
//   build/release/bench/bench_mgmtprov_import
//   scripts/pg env ZQ_TEST_DB=postgresql build/release/bench/bench_mgmtprov_import
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "KvtTestInstall.h"
#include "RegistryKey.h"
#include "WbemHost.h"
#include "benchratio.h"
#include "kvtstorebackend.h"
#include "oleauto.h"
#include "peeraccount.h"
#include "childprocess.h"
#include "ScratchFolder.h"
#include "sqle.h"
#include "targetpaths.h"

namespace {

// Prepares one database with two tables of the same shape and one generated file, then times two
// ways of loading that file. The Fixture constructor does the preparation in a fixed order: store
// and registry root, database, host, connection, tables, data file, native script. After that
// import() and nativeLoad() read the same data file, and each fills a table of its own. Both abort
// the process when a load reports an error, so such a load never ends up in a rate. main then
// names the two counters of the single benchmark whose quotient is the ratio.
constexpr int kRows = 100000;
// Used for both tables and for the schema that kvtgen reads, so the generated columns fit both
// loads. The leading space is needed because the text is appended straight to a table name.
const char kShape[] = " (A INTEGER NOT NULL, B VARCHAR(20), C DECIMAL(9,2))";

// Each char becomes one UTF-16 unit with no decoding, so the text has to be ASCII.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Runs a program to its end, standard input from `input` (or none) and
// its output into `log`: its exit status, -1 when it did not start or a
// signal ended it.
int runProgram(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& variables,
               const std::string& input, const std::string& log) {
    win::ChildOptions options;
    options.environment = variables;
    if (!input.empty()) options.input = win::ChildStream::file(input, O_RDONLY);
    options.output = win::ChildStream::file(log, O_WRONLY | O_CREAT | O_TRUNC);
    // Standard error gets a file of its own beside the log, because the callers print it on
    // failure and nativeLoad also tests whether it is empty.
    options.error = win::ChildStream::file(log + ".err", O_WRONLY | O_CREAT | O_TRUNC);
    int error = 0;
    const pid_t pid = win::spawnChild(args, options, error);
    int status = 0;
    // The test of pid comes first: waitpid with 0 or -1 would wait for some other child instead of
    // reporting the failed start.
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Fixture {
    zqtest::KvtTestInstall install;
    zqtest::ScratchFolder scratch{"mgmtimportbench"};
    std::unique_ptr<wbemhost::Host> host;
    win::LogonToken me = win::processAccount();
    bool postgres = false;
    std::string files, dataFile, storeName, schemaFile;

    // The install name carries the process id, cut to six digits, and a letter for the store, so
    // it has at most eight characters: process 1234567 on SQLite gives I234567S. Runs at the same
    // time, or on the other store, thus normally get different names.
    explicit Fixture(zqtest::Backend backend)
        : install(1, {}, {}, "I" + std::to_string(getpid() % 1000000) + (backend == zqtest::Backend::SQLite ? "S" : "P")) {
        postgres = backend == zqtest::Backend::PostgreSQL;
        zqtest::chooseStoreBackend(backend, scratch);
        // The final 1 replaces an inherited value. This has to come before the registry key is
        // created below.
        setenv("ZQ_REGISTRY_ROOT", scratch.folder("registry").c_str(), 1);
        files = scratch.folder("files");
        zqwin::RegistryKey key;
        // The terminator is added by hand because size() does not count the string's own. A folder
        // name of 6 characters gives 7 units, and setValue is then told 14 bytes.
        const std::u16string roots = wide(files) + u'\0';
        struct sqlca ca {};
        sqlecrea_api("SAMPLE", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca);
        std::string why;
        // The steps run from left to right and stop at the first failure. The two registry steps
        // do not touch why, so a message with sqlcode 0 and no text points to one of them.
        if (ca.sqlcode || key.create(u"SOFTWARE\\JQZ\\KVT\\WMI") ||
            key.setValue(u"FileRoots", zqwin::RegType::String, roots.data(), roots.size() * 2) ||
            wbemhost::registerLibrary(MGMTPROV_LIBRARY, false, why) != S_OK ||
            wbemhost::Host::open(MGMTPROV_SCHEMA, host, why) != S_OK) {
            std::fprintf(stderr, "no set-up: sqlcode %d %s\n", ca.sqlcode, why.c_str());
            std::abort();
        }
        connect();
        execute(std::string("CREATE TABLE ADM.T1") + kShape);
        execute(std::string("CREATE TABLE ADM.T1B") + kShape);
        // The stream is a temporary, closed at the end of this statement, so the schema is
        // completely on disk before kvtgen starts.
        std::ofstream(files + "/t1.sql") << "CREATE TABLE T1" << kShape << "\n";
        // The fixed seed and row count keep the command the same from run to run. The output name
        // has no extension; the file is then read as t1.del.
        const int made = runProgram({KVTGEN_PROGRAM, "--schema", files + "/t1.sql", "--seed", "7", "--rows",
                                     std::to_string(kRows), "--format", "del", "--out", files + "/t1"},
                                    {}, "", files + "/kvtgen.log");
        dataFile = files + "/t1.del";
        if (made != 0) {
            std::fprintf(stderr, "kvtgen: %s\n", fileText(files + "/kvtgen.log.err").c_str());
            std::abort();
        }
        storeName = "kvt_" + install.layout().name() + "_sample";
        // The cast matters because tolower is undefined for a negative char. The lower-case name
        // is what psql later gets as its database.
        for (char& c : storeName) c = char(std::tolower(static_cast<unsigned char>(c)));
        // The search goes through the subfolders too, and the last match wins. Finding nothing is
        // an error on the SQLite leg only, since psql is given storeName instead.
        for (const auto& f : std::filesystem::recursive_directory_iterator(install.layout().databaseFolder(0, 1)))
            if (f.path().filename() == "ADM.db") schemaFile = f.path().string();
        if (!postgres && schemaFile.empty()) {
            std::fprintf(stderr, "no schema file ADM.db\n");
            std::abort();
        }
        // The native side's script, emptying its table first in the same way.
        std::ofstream(files + "/native.sql")
            << (postgres ? "BEGIN;\nTRUNCATE adm.t1b;\n\\copy adm.t1b FROM '" + dataFile + "' WITH (FORMAT csv)\nCOMMIT;\n"
                         : "BEGIN;\nDELETE FROM T1B;\nCOMMIT;\n.import --csv " + dataFile + " T1B\n");
    }
    kvt::wbem::ComRef<IWbemClassObject> spawn(const char16_t* className) {
        kvt::wbem::ComRef<IWbemClassObject> cls, o;
        BSTR name = SysAllocString(className);
        host->nameSpace()->GetObject(name, 0, nullptr, cls.out(), nullptr);
        // An input string stays the caller's in COM, so the name is freed here as soon as
        // GetObject has returned.
        SysFreeString(name);
        cls->SpawnInstance(0, o.out());
        return o;
    }
    // GetMethod hands back the method's input signature as a class; the object to fill in is an
    // instance spawned from it. The output signature is fetched as well but not used.
    kvt::wbem::ComRef<IWbemClassObject> parametersOf(const char16_t* className, const char16_t* method) {
        kvt::wbem::ComRef<IWbemClassObject> cls, in, out, parameters;
        BSTR name = SysAllocString(className);
        host->nameSpace()->GetObject(name, 0, nullptr, cls.out(), nullptr);
        SysFreeString(name);
        cls->GetMethod(method, 0, in.out(), out.out());
        in->SpawnInstance(0, parameters.out());
        return parameters;
    }
    static void putText(IWbemClassObject* o, const char16_t* property, const std::string& text) {
        kvt::wbem::Variant v;
        v.vt = VT_BSTR;
        // SysAllocString copies the text, so the temporary wide string may go at the end of the
        // statement.
        v.bstrVal = SysAllocString(wide(text).c_str());
        o->Put(property, 0, &v, 0);
    }
    void execute(const std::string& text) {
        kvt::wbem::ComRef<IWbemClassObject> parameters = parametersOf(u"JQZKVT_Database", u"SQLExecDirect");
        putText(parameters.get(), u"Statement", text);
        const wbemhost::CallResult r =
            host->execMethod(me, u"JQZKVT_Database.Name=\"SAMPLE\"", u"SQLExecDirect", parameters.get());
        // Both the outcome and the extended status have to be good. Only the status is printed, so
        // a message that ends in 0 means the outcome was the one that failed.
        if (r.outcome() != S_OK || r.extended.statusCode != 0) {
            std::fprintf(stderr, "%s: %ld\n", text.c_str(), long(r.extended.statusCode));
            std::abort();
        }
    }
    void connect() {
        kvt::wbem::ComRef<IWbemClassObject> parameters = parametersOf(u"JQZKVT_Database", u"Connect");
        // On SQLite neither property is put, and the parameters go out as they were spawned.
        if (postgres) {
            putText(parameters.get(), u"UserName", zqtest::postgresServer().user);
            putText(parameters.get(), u"Password", zqtest::postgresServer().password);
        }
        const wbemhost::CallResult r =
            host->execMethod(me, u"JQZKVT_Database.Name=\"SAMPLE\"", u"Connect", parameters.get());
        if (r.outcome() != S_OK || r.extended.statusCode != 0) {
            std::fprintf(stderr, "no connect: %ld\n", long(r.extended.statusCode));
            std::abort();
        }
    }
    // REPLACE INTO ADM.T1 of the whole file through the provider.
    void import() {
        // The setting and the parameters are built anew in each round, so their cost is part of
        // the measured time.
        kvt::wbem::ComRef<IWbemClassObject> setting = spawn(u"JQZKVT_ImportSetting");
        putText(setting.get(), u"DataFileName", dataFile);
        putText(setting.get(), u"DataFileType", "DEL");
        // Replacing keeps the table at one file's worth of rows; appending would make it grow by
        // kRows with each round.
        putText(setting.get(), u"InsertMode", "R");
        putText(setting.get(), u"MessageFileName", files + "/import.msg");
        kvt::wbem::ComRef<IWbemClassObject> parameters = parametersOf(u"JQZKVT_Table", u"Import");
        kvt::wbem::Variant v;
        v.vt = VT_UNKNOWN;
        v.punkVal = setting.get();
        // The variant needs a reference of its own beside the one that setting holds, or clearing
        // it would release the object under setting.
        setting->AddRef();
        parameters->Put(u"ImportSetting", 0, &v, 0);
        const wbemhost::CallResult r =
            host->execMethod(me, u"JQZKVT_Table.Name=\"ADM.T1\"", u"Import", parameters.get());
        if (r.outcome() != S_OK || r.extended.statusCode != 0) {
            std::fprintf(stderr, "import: 0x%08X %ld %s\n", unsigned(r.outcome()), long(r.extended.statusCode),
                         std::string(r.extended.description.begin(), r.extended.description.end()).c_str());
            std::abort();
        }
    }
    // The back end's own load of the same file into ADM.T1B.
    void nativeLoad() {
        int status = -1;
        const std::string script = files + "/native.sql", log = files + "/native.log";
        if (postgres) {
            const zqtest::PostgresServer server = zqtest::postgresServer();
            // Without ON_ERROR_STOP psql would go on after a failed statement and could still exit
            // with 0. The password travels in the environment, which keeps it out of the argument
            // list.
            status = runProgram({"/usr/bin/psql", "-h", server.host, "-p", server.port, "-U", server.user, "-d",
                                 storeName, "-v", "ON_ERROR_STOP=1", "-q"},
                                {{"PGPASSWORD", server.password}}, script, log);
        } else {
            status = runProgram({"/usr/bin/sqlite3", schemaFile}, {}, script, log);
        }
        const std::string err = fileText(log + ".err");
        // Output on standard error counts as a failure even with exit status 0, so a load that
        // merely complains also ends the run.
        if (status != 0 || !err.empty()) {
            std::fprintf(stderr, "native load: %d %s\n", status, err.c_str());
            std::abort();
        }
    }
};

void BM_ImportAgainstNativeLoad(benchmark::State& state) {
    // The static pointer makes the set-up happen once, on the first call, even if the library
    // calls this function again for repetitions.
    static Fixture* f = new Fixture(zqtest::testBackend());  // to the end of the process
    auto system = [&] { f->import(); };
    auto baseline = [&] { f->nativeLoad(); };
    zqtest::warmUp(std::chrono::milliseconds(100), system, baseline);
    // kRows is the work credited to each round, so it must stay equal to the number of rows in the
    // file.
    zqtest::alternateRounds(state, double(kRows), system, baseline);
}

// Wall time is needed because the native load works in a child process, whose processor time is
// not this thread's. The iteration count and the real-time setting become part of the run's name,
// which main spells out: change 6 here and both strings there must follow.
BENCHMARK(BM_ImportAgainstNativeLoad)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const bool postgres = zqtest::testBackend() == zqtest::Backend::PostgreSQL;
    const std::string leg = zqtest::backendName(zqtest::testBackend());
    // Both sides come from the same run and differ only in the counter, class_per_s for import()
    // and raw_per_s for nativeLoad().
    return zqtest::runWithRatios(
        argc, argv,
        {{"the import of 100,000 DEL rows through JQZKVT_Table.Import against " +
              std::string(postgres ? "psql's \\copy" : "sqlite3's .import") + " (" + leg + ")",
          {"BM_ImportAgainstNativeLoad/iterations:6/real_time", "class_per_s"},
          {"BM_ImportAgainstNativeLoad/iterations:6/real_time", "raw_per_s"},
          0.3}});
}
