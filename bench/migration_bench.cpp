// The migration of a control database without a level (the full upgrade)
// at two sizes: 2,000 and 8,000 steps, with as many tables and maps, four
// columns per table and three relationship rows per step, on an SQLite
// control file (unless ZQ_TEST_DB says otherwise). Prints the time of every
// step of the migration at both sizes and their ratio (a step whose time
// grows much faster than the data, four times here, shows at once), and the
// whole migration's time beside a baseline on the same database: every
// table of the fixture copied once into a twin by INSERT ... SELECT, the
// least work that any migration touching every row does.
//
//   build/release/bench/bench_migration
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FindObject.h"
#include "OlderControlDatabase.h"
#include "QmdDatabase.h"
#include "RegistryKey.h"
#include "ZQConfiguration.h"
#include "commoncontroltables.h"
#include "controlmigration.h"
#include "defaultobjects.h"
#include "passwordcipher.h"

namespace {

using Seconds = std::chrono::duration<double>;

void check(const ZQRC& rc, const char* what) {
    if (rc != 0) {
        std::fprintf(stderr, "%s failed: %d/%d %s\n", what, rc.GetCode(), rc.GetSecondaryCode(),
                     rc.GetSystemMessage().toAscii().c_str());
        std::exit(2);
    }
}

// The fixture's tables and their rows per step.
const std::pair<const char*, int> kTables[] = {
    {"businessview", 1}, {"dataresource", 1}, {"attribute", 4}, {"map", 1}, {"relationship", 3}};

struct Run {
    std::vector<std::pair<std::string, double>> steps;  // in the order they ran
    double migration = 0;
    double baseline = 0;
};

// The current release's default objects, then the rows of the size.
void fill(qmdtest::QmdDatabase& db, int steps) {
    check(qmdtest::createCommonControlTables(db), "common control tables");
    check(createObjects("warehouse", "Bm0#default", "not read", db.prefix()), "default objects");
    check(db.connection().commit(), "commit");
    qmdtest::OlderControlDatabase older(db);
    for (const auto& [table, perStep] : kTables) check(older.fillRows(table, perStep * steps), table);
    // No level: the full upgrade.
    check(db.exec("DELETE FROM " + db.table("configuration") + " WHERE name = 'MIGRATELEVEL'"), "level");
    check(db.connection().commit(), "commit");
}

// Every table of the fixture copied once into a twin; the twins go again.
double baseline(qmdtest::QmdDatabase& db) {
    double total = 0;
    for (const auto& [table, perStep] : kTables) {
        const ZQSTRING from = db.table(table), twin = db.table((std::string(table) + "_twin").c_str());
        check(db.exec("CREATE TABLE " + twin + " AS SELECT * FROM " + from + " WHERE 1 = 0"), "twin");
        check(db.connection().commit(), "commit");
        const auto start = std::chrono::steady_clock::now();
        check(db.exec("INSERT INTO " + twin + " SELECT * FROM " + from), "copy");
        check(db.connection().commit(), "commit");
        total += Seconds(std::chrono::steady_clock::now() - start).count();
        check(db.exec("DROP TABLE " + twin), "drop");
        check(db.connection().commit(), "commit");
    }
    return total;
}

Run measure(int steps) {
    Run run;
    qmdtest::QmdDatabase db(qmdtest::QmdDatabase::Schema::Complete);
    fill(db, steps);
    run.baseline = baseline(db);
    const zqtest::ControlDatabase& d = db.database();
    (void)db.connection().disconnect();
    ZQConfiguration::resetForTests();
    FindObject::resetForTests();
    setMigrationStepTimes([&run](const std::string& step, std::chrono::nanoseconds time) {
        run.steps.emplace_back(step, Seconds(time).count());
    });
    const auto start = std::chrono::steady_clock::now();
    const ZQRC rc = migrateControlDatabase(d.dataSource(), d.prefix(), d.userId(), d.password(), "");
    run.migration = Seconds(std::chrono::steady_clock::now() - start).count();
    setMigrationStepTimes(nullptr);
    check(rc, "migration");
    return run;
}

}  // namespace

int main() {
    const std::filesystem::path registry =
        std::filesystem::temp_directory_path() / ("zqbenchreg." + std::to_string(getpid()));
    std::filesystem::create_directories(registry);
    setenv("ZQ_REGISTRY_ROOT", registry.c_str(), 1);
    {
        zqwin::RegistryKey key;
        check(key.create(u"SOFTWARE\\JQZ\\KVT\\Tarnel\\CurrentVersion"), "registry key");
        const std::string path = littleEndianBytes(std::u16string(u"/opt/tarnel") + u'\0');
        check(key.setValue(u"Install Path", zqwin::RegType::String, path.data(), path.size()), "install path");
    }
    constexpr int kSmall = 2000, kLarge = 8000;
    const Run small = measure(kSmall);
    const Run large = measure(kLarge);
    std::filesystem::remove_all(registry);

    std::printf("%-36s %12s %12s %8s\n", "step", "2,000 s", "8,000 s", "ratio");
    std::map<std::string, double> smallTimes;
    for (const auto& [step, seconds] : small.steps) smallTimes[step] += seconds;
    for (const auto& [step, seconds] : large.steps) {
        const double before = smallTimes.count(step) ? smallTimes[step] : 0;
        std::printf("%-36s %12.4f %12.4f %8.2f\n", step.c_str(), before, seconds, before > 0 ? seconds / before : 0.0);
    }
    for (const auto& [label, run] : {std::pair<const char*, const Run&>{"2,000 steps", small}, {"8,000 steps", large}})
        std::printf("%s: migration %.3f s, baseline copy %.3f s, %.1f times the baseline\n", label, run.migration,
                    run.baseline, run.baseline > 0 ? run.migration / run.baseline : 0.0);
    std::printf("growth 2,000 -> 8,000: migration %.2f, baseline %.2f (data 4.00)\n", large.migration / small.migration,
                large.baseline / small.baseline);
    return 0;
}
