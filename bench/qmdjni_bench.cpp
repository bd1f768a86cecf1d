// The Java binding's native kinds from a Java loop, in a virtual machine of
// the benchmark's own (without -Xcheck:jni): the per-call cost of a kind-R
// native of the probe (receiver lookup, an int argument, the heap ZQRC and
// its owning wrapper) beside an empty static native, and a Vector result of
// 10,000 borrowed wrappers (kind V) beside a Java loop that fills a Vector
// with as many new objects; QMDApp.launch of the true program beside
// spawnChild and waitpid of it called directly, and launch draining 100 MB
// of a child's output beside cat writing the same bytes to /dev/null; and
// QMDDataResource.getAttributeList of a stored table of 10,000 columns (a
// control database on SQLite) beside the same collection walked in C++;
// and the warehouse of the end-to-end test, built by WarehouseBuilder's
// "build" through the natives (objects created per second) beside the same
// objects made by C++ calls of the same members (qmdjniwarehouse.h), each
// round rolled back. Alternating rounds; the ratios at the end. Then the
// wall time of one transfer of that warehouse, tagexport and tagimport as
// processes into a second control database, printed, not judged.
#include <benchmark/benchmark.h>

#include <jni.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Attribute.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "JavaVm.h"
#include "ProbeNatives.h"
#include "QmdDatabase.h"
#include "TestDataSources.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "ProgType.h"
#include "UserFunction.h"
#include "childprocess.h"
#include "qmdjniwarehouse.h"
#include "targetpaths.h"

#include <sys/stat.h>

#include <chrono>

namespace {

constexpr int kCalls = 20000;
constexpr int kItems = 10000;

JNIEnv* env = nullptr;
jclass bench = nullptr;
jobject probe = nullptr;

extern "C" void JNICALL emptyNative(JNIEnv*, jclass) {}

jmethodID staticMethod(const char* name, const char* signature) {
    jmethodID id = env->GetStaticMethodID(bench, name, signature);
    if (!id) {
        env->ExceptionDescribe();
        std::fprintf(stderr, "no QmdjniBench.%s%s\n", name, signature);
        std::exit(2);
    }
    return id;
}

void check(const char* what) {
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();
    std::fprintf(stderr, "%s threw\n", what);
    std::exit(2);
}

// The machine, the probe's natives and the benchmark's empty one, and one
// probe with a collection of kItems entries.
void startMachine() {
    // unixODBC reads its folder at the process's first ODBC call.
    (void)zqtest::odbcFolder();
    JavaVM* vm = nullptr;
    env = jni::startJavaVm(&vm, {std::string("-Djava.class.path=") + QMDJNI_BENCH_CLASSPATH,
                                        std::string("-Djava.library.path=") + QMDJNI_FOLDER, "-XX:-UsePerfData",
                                        "-Xmx512m"});
    if (!env || !registerProbeNatives(env)) {
        std::fprintf(stderr, "the virtual machine or the probe could not be started\n");
        std::exit(2);
    }
    bench = static_cast<jclass>(env->NewGlobalRef(env->FindClass("QmdjniBench")));
    check("FindClass QmdjniBench");
    JNINativeMethod empty{const_cast<char*>("empty"), const_cast<char*>("()V"), reinterpret_cast<void*>(&emptyNative)};
    if (env->RegisterNatives(bench, &empty, 1) != JNI_OK) check("RegisterNatives");
    jclass probeClass = env->FindClass("QmdjniProbe");
    probe = env->NewGlobalRef(env->AllocObject(probeClass));
    env->CallVoidMethod(probe, env->GetMethodID(probeClass, "peerInitialize", "()V"));
    env->CallObjectMethod(probe, env->GetMethodID(probeClass, "makeItems", "(II)Lkvt_zq_com/ZQRC;"), kItems, -1);
    check("the probe's set-up");
}

void BM_ZqrcNative(benchmark::State& state) {
    const jmethodID zqrcLoop = staticMethod("zqrcLoop", "(LQmdjniProbe;[Lkvt_zq_com/ZQRC;I)V");
    const jmethodID release = staticMethod("release", "([Lkvt_zq_com/ZQRC;I)V");
    const jmethodID emptyLoop = staticMethod("emptyLoop", "(I)V");
    jobjectArray kept = env->NewObjectArray(kCalls, env->FindClass("kvt_zq_com/ZQRC"), nullptr);
    const auto system = [&] {
        env->CallStaticVoidMethod(bench, zqrcLoop, probe, kept, kCalls);
        check("zqrcLoop");
    };
    const auto baseline = [&] {
        env->CallStaticVoidMethod(bench, emptyLoop, kCalls);
        check("emptyLoop");
    };
    const auto reset = [&] {
        env->CallStaticVoidMethod(bench, release, kept, kCalls);
        check("release");
    };
    zqtest::warmUp(std::chrono::milliseconds(300), system, baseline);
    reset();
    zqtest::alternateRounds(state, kCalls, system, baseline, reset);
    env->DeleteLocalRef(kept);
}

void BM_VectorResult(benchmark::State& state) {
    const jmethodID items = staticMethod("items", "(LQmdjniProbe;)I");
    const jmethodID fill = staticMethod("fill", "(I)I");
    const auto system = [&] {
        if (env->CallStaticIntMethod(bench, items, probe) != kItems) state.SkipWithError("a short Vector");
        check("items");
    };
    const auto baseline = [&] {
        benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, fill, kItems));
        check("fill");
    };
    zqtest::warmUp(std::chrono::milliseconds(300), system, baseline);
    zqtest::alternateRounds(state, kItems, system, baseline);
}

// QMDApp.launch of the command line, from the benchmark's thread.
jint launch(const std::string& line) {
    jclass app = env->FindClass("kvt_zq_qmd/QMDApp");
    check("FindClass QMDApp");
    static const jmethodID method = env->GetStaticMethodID(app, "launch", "(Ljava/lang/String;)I");
    check("QMDApp.launch");
    jstring text = env->NewStringUTF(line.c_str());
    const jint status = env->CallStaticIntMethod(app, method, text);
    check("launch");
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(app);
    return status;
}

// The same program started and awaited directly, its output where options say.
int spawnAndWait(const std::vector<std::string>& args, const win::ChildOptions& options) {
    int error = 0;
    const pid_t pid = win::spawnChild(args, options, error);
    int status = -1;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_LaunchTrue(benchmark::State& state) {
    constexpr int kLaunches = 20;
    const auto system = [&] {
        for (int i = 0; i < kLaunches; ++i)
            if (launch("true") != 0) state.SkipWithError("launch of true failed");
    };
    const auto baseline = [&] {
        for (int i = 0; i < kLaunches; ++i)
            if (spawnAndWait({"true"}, {}) != 0) state.SkipWithError("spawnChild of true failed");
    };
    zqtest::warmUp(std::chrono::milliseconds(300), system, baseline);
    zqtest::alternateRounds(state, kLaunches, system, baseline);
}

void BM_Drain100MB(benchmark::State& state) {
    constexpr std::size_t kBytes = 100u << 20;
    const zqtest::ScratchFolder folder("qmdjnibench");
    const std::string file = folder.write("bytes", std::string(kBytes, 'x'));
    win::ChildOptions toNull;
    toNull.output = win::ChildStream::null();
    const auto system = [&] {
        if (launch("cat \"" + file + "\"") != 0) state.SkipWithError("launch of cat failed");
    };
    const auto baseline = [&] {
        if (spawnAndWait({"cat", file}, toNull) != 0) state.SkipWithError("cat to /dev/null failed");
    };
    zqtest::warmUp(std::chrono::milliseconds(300), system, baseline);
    zqtest::alternateRounds(state, static_cast<double>(kBytes), system, baseline);
}

// A stored table of kItems columns on a fresh control database, committed;
// its id.
std::string tableOfColumns(qmdtest::QmdDatabase& db) {
    InformationResource source;
    DataResource table;
    std::vector<std::unique_ptr<Attribute>> columns;
    ZQLIST<Attribute*> list;
    for (int i = 1; i <= kItems; ++i) {
        auto a = std::make_unique<Attribute>();
        if (a->setName("C" + std::to_string(i)) != 0 || a->setNativeDataType("CHAR") != 0 || a->setColLength(10) != 0 ||
            a->setSeqNo(i) != 0)
            return "";
        list.append(a.get());
        columns.push_back(std::move(a));
    }
    if (source.setName("bench source") != 0 || source.setDbType(IR_DBTYPE_KVT_FAMILY) != 0 || source.create(1) != 0 ||
        table.setName("B.T") != 0 || source.createDataResource(&table) != 0 || table.createAttributes(&list) != 0 ||
        db.connection().commit() != 0)
        return "";
    return table.getDIRId().toString().toAscii();
}

void BM_AttributeList(benchmark::State& state) {
    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
    std::string settings;
    (void)db.withoutDiskWaits(settings);
    const std::string id = tableOfColumns(db);
    if (id.empty()) {
        state.SkipWithError("the table of columns could not be stored");
        return;
    }
    const jmethodID load = staticMethod("loadTable", "(Ljava/lang/String;)Lkvt_zq_qmd/QMDDataResource;");
    const jmethodID columns = staticMethod("columns", "(Lkvt_zq_qmd/QMDDataResource;)I");
    const jmethodID release = staticMethod("releaseTable", "(Lkvt_zq_qmd/QMDDataResource;)V");
    jstring idText = env->NewStringUTF(id.c_str());
    jobject wrapper = env->CallStaticObjectMethod(bench, load, idText);
    check("loadTable");
    // The same table in C++, its collection walked as the native walks it.
    DataResource table;
    DIRId key{ZQSTRING(id)};
    if (!wrapper || table.retrieveId(key) != 0) {
        state.SkipWithError("the table could not be loaded");
        return;
    }
    const auto system = [&] {
        if (env->CallStaticIntMethod(bench, columns, wrapper) != kItems) state.SkipWithError("a short Vector");
        check("columns");
    };
    const auto baseline = [&] {
        ZQRC rc;
        RelationCollection<Attribute>* list = table.getAttributeList(rc);
        int n = 0;
        for (Attribute* a = list ? list->getFirst(rc) : nullptr; a; a = list->getNext(rc)) {
            benchmark::DoNotOptimize(a);
            ++n;
        }
        if (n != kItems) state.SkipWithError("a short walk");
    };
    zqtest::warmUp(std::chrono::milliseconds(300), system, baseline);
    zqtest::alternateRounds(state, kItems, system, baseline);
    env->CallStaticVoidMethod(bench, release, wrapper);
    check("releaseTable");
    env->DeleteLocalRef(wrapper);
    env->DeleteLocalRef(idText);
}

// The secrets of the build, in the variables the Java builder reads.
const qmdjnibench::WarehouseSecrets kSecrets{"bench-site", "bench-conn", "bench-parm"};
constexpr int kWarehouseObjects = 45;

// What the build takes from the set-up's catalogue: the granted right and the program type.
bool storeBuildPrerequisites(qmdtest::QmdDatabase& db) {
    UserFunction right;
    ProgType type;
    return right.setName("UFOperations") == 0 && right.create(1) == 0 && type.setName("rollup") == 0 &&
           type.setProgNum(4) == 0 && type.create(1) == 0 && db.connection().commit() == 0;
}

void BM_WarehouseBuild(benchmark::State& state) {
    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
    std::string settings;
    (void)db.withoutDiskWaits(settings);
    if (!storeBuildPrerequisites(db)) {
        state.SkipWithError("the build's prerequisites could not be stored");
        return;
    }
    jclass builder = env->FindClass("WarehouseBuilder");
    check("FindClass WarehouseBuilder");
    const jmethodID build = env->GetStaticMethodID(builder, "buildRolledBack", "()V");
    check("WarehouseBuilder.buildRolledBack");
    const auto system = [&] {
        env->CallStaticVoidMethod(builder, build);
        check("buildRolledBack");
    };
    const auto baseline = [&] {
        if (qmdjnibench::buildWarehouse(kSecrets) != kWarehouseObjects) state.SkipWithError("the C++ build failed");
        if (db.connection().rollback() != 0) state.SkipWithError("the rollback failed");
    };
    zqtest::warmUp(std::chrono::milliseconds(300), system, baseline);
    zqtest::alternateRounds(state, kWarehouseObjects, system, baseline);
    env->DeleteLocalRef(builder);
}

// One run of a program with the password file in its environment; its exit status.
int runProgram(const std::vector<std::string>& args, const std::string& passwordFile) {
    win::ChildOptions options;
    options.environment = {{"ZQ_PASSWORD_FILE", passwordFile}};
    options.output = win::ChildStream::null();
    return spawnAndWait(args, options);
}

// The warehouse committed on a fresh database, exported by tagexport and
// imported by tagimport into a second one that the set-up made: the
// transfer's wall time.
void printTransferTime() {
    const zqtest::ScratchFolder folder("qmdjnitransfer");
    qmdtest::QmdDatabase a{qmdtest::QmdDatabase::Schema::Complete};
    if (!storeBuildPrerequisites(a) || qmdjnibench::buildWarehouse(kSecrets) != kWarehouseObjects ||
        a.connection().commit() != 0) {
        std::printf("transfer: the warehouse could not be stored\n");
        return;
    }
    const zqtest::ControlDatabase b;
    const auto passwordOf = [&](const zqtest::ControlDatabase& d, const char* name) {
        const std::string file = folder.write(name, d.password().toAscii() + "\n");
        chmod(file.c_str(), 0600);
        return file;
    };
    const std::string aPassword = passwordOf(a.database(), "a.pw"), bPassword = passwordOf(b, "b.pw");
    const std::vector<std::string> bLogOn = {b.dataSource().toAscii(), b.prefix().toAscii(), b.userId().toAscii(), ""};
    for (const char* code : {"6", "7"})
        if (runProgram({QMDJNI_HUBSETUP, code, bLogOn[0], bLogOn[1], bLogOn[2], "", "NULL"}, bPassword) != 0) {
            std::printf("transfer: hubsetup %s failed\n", code);
            return;
        }
    const std::string control = folder.write(
        "transfer.lst", "<IR>\nSales (EU)\nWarehouse\n<PROC>\nLoad (sales)\nReport sales\n<SCHEMA>\nSales star\n"
                        "<UDP>\nRollups (daily)\n");
    const auto started = std::chrono::steady_clock::now();
    const int exported = runProgram({QMDJNI_TAGEXPORT, control, a.database().dataSource().toAscii(),
                                     a.database().userId().toAscii(), "", "prefix=" + a.prefix().toAscii(), "/s"},
                                    aPassword);
    const auto between = std::chrono::steady_clock::now();
    const int imported = runProgram({QMDJNI_TAGIMPORT, folder.file("transfer.tag"), folder.path().string(), bLogOn[0],
                                     bLogOn[2], "", "prefix=" + bLogOn[1]},
                                    bPassword);
    const auto ended = std::chrono::steady_clock::now();
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("transfer of the warehouse (%d objects): tagexport %.0f ms (status %d), tagimport %.0f ms (status %d), "
                "%.0f ms in all\n",
                kWarehouseObjects, ms(between - started), exported, ms(ended - between), imported, ms(ended - started));
}

BENCHMARK(BM_ZqrcNative)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorResult)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchTrue)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drain100MB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttributeList)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarehouseBuild)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The builder's secrets, read by the machine from its environment.
    setenv("WAREHOUSE_SITE_PASSWORD", kSecrets.site.toAscii().c_str(), 1);
    setenv("WAREHOUSE_CONNECT_PASSWORD", kSecrets.connect.toAscii().c_str(), 1);
    setenv("WAREHOUSE_PARM_PASSWORD", kSecrets.parameter.toAscii().c_str(), 1);
    startMachine();
    const auto both = [](const char* label, const char* run) {
        return zqtest::Comparison{label, {run, "class_per_s"}, {run, "raw_per_s"}};
    };
    const int status = zqtest::runWithRatios(
        argc, argv,
        {both("a kind-R native from a Java loop, against an empty static native", "BM_ZqrcNative/real_time"),
         both("a Vector result of 10,000 borrowed wrappers, against Java filling a Vector with 10,000 new objects",
              "BM_VectorResult/real_time"),
         both("QMDApp.launch of true, against spawnChild and waitpid of true", "BM_LaunchTrue/real_time"),
         both("launch draining 100 MB of a child's output, against cat of the same bytes to /dev/null",
              "BM_Drain100MB/real_time"),
         both("QMDDataResource.getAttributeList of a table of 10,000 columns, against the same collection walked in C++",
              "BM_AttributeList/real_time"),
         both("the end-to-end warehouse built through the natives, objects per second, against the same objects made in "
              "C++",
              "BM_WarehouseBuild/real_time")});
    printTransferTime();
    return status;
}
