// Class objects of the management stand-in beside a plain map of variants:
// Put and Get of 20 properties of mixed CIM types per instance, and the
// life of an instance (SpawnInstance, 20 Puts, Release), against the same
// values stored in and read from a std::unordered_map<std::u16string,
// std::variant<...>> by the same names; in alternating rounds, with the ratio
// of the two rates (goal: at least 0.3 of the map's).
//
//   build/release/bench/bench_wbem
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "benchratio.h"
#include "wbemcli.h"

namespace {

// Times a CIM class object against a hash map fed with the same 20 values. The fixture, built on
// first use, opens a namespace from the schema text, fetches the class and holds each value twice:
// as the VARIANT for Put and as the map's variant. The putAll and getAll overloads walk that one
// list, so both sides see the same names in the same order. Each benchmark hands a system and a
// baseline lambda to the alternating rounds, and main pairs the resulting rates. A failed call
// aborts the program.
constexpr int kInstances = 2000;

// Names and CIM types here must agree with the values that Fixture builds, since Put and Get
// address properties by name.
const char kSchema[] = R"(
class Bench_Row
{
    [key] string Name; string Schema; string Owner; string Remarks; datetime Created;
    sint32 Id; uint32 Pages; uint16 Columns; sint16 Flags; uint8 Kind; char16 Status;
    sint64 Rows; uint64 Bytes; real32 Ratio; real64 Average; boolean Active; boolean Volatile;
    sint32 PartitionCount; uint32 Overflow; string Comment;
};
)";

using MapValue = std::variant<std::monostate, int16_t, int32_t, uint8_t, float, double, bool, std::u16string>;
using Map = std::unordered_map<std::u16string, MapValue>;

// The VARIANT is not cleared on destruction, so copying a Value shares its BSTR and the copy in
// the vector keeps the string alive.
struct Value {
    std::u16string name;
    VARIANT put;     // what a provider puts
    MapValue plain;  // the same value in the map
};

// FAILED is true for negative codes only, so success codes other than S_OK pass.
void must(HRESULT hr, const char* what) {
    if (FAILED(hr)) {
        std::fprintf(stderr, "%s failed: 0x%08X\n", what, unsigned(hr));
        std::abort();
    }
}

struct Fixture {
    kvt::wbem::Namespace* ns = nullptr;
    IWbemClassObject* rowClass = nullptr;
    std::vector<Value> values;

    Fixture() {
        // The length leaves out the literal's terminating NUL.
        must(kvtWbemOpenNamespace(kSchema, sizeof kSchema - 1, &ns, nullptr), "schema");
        BSTR name = SysAllocString(u"Bench_Row");
        must(ns->GetObject(name, 0, nullptr, &rowClass, nullptr), "GetObject");
        SysFreeString(name);
        auto text = [this](const char16_t* n, const char16_t* t) {
            Value v{n, {}, std::u16string(t)};
            VariantInit(&v.put);
            v.put.vt = VT_BSTR;
            v.put.bstrVal = SysAllocString(t);
            values.push_back(v);
        };
        // Also serves the uint32 and uint16 properties: CIM carries both in a VT_I4.
        auto i4 = [this](const char16_t* n, int32_t x) {
            Value v{n, {}, x};
            v.put.vt = VT_I4;
            v.put.lVal = x;
            values.push_back(v);
        };
        text(u"Name", u"EMPLOYEE");
        text(u"Schema", u"ADMIN");
        text(u"Owner", u"KVTINST1");
        text(u"Remarks", u"the table of the company's employees");
        text(u"Created", u"20261228074500.000000+000");
        i4(u"Id", 42);
        i4(u"Pages", 1200);
        i4(u"Columns", 14);
        // The cast picks the variant's int16_t alternative; a bare 3 would be stored as int32_t.
        Value flags{u"Flags", {}, int16_t(3)};
        flags.put.vt = VT_I2;
        flags.put.iVal = 3;
        values.push_back(flags);
        Value kind{u"Kind", {}, uint8_t('T')};
        kind.put.vt = VT_UI1;
        kind.put.bVal = 'T';
        values.push_back(kind);
        // A char16 travels as VT_I2, so 'N' is put as the number 78.
        Value status{u"Status", {}, int16_t('N')};
        status.put.vt = VT_I2;
        status.put.iVal = 'N';
        values.push_back(status);
        // 64-bit integers travel as decimal strings in a VARIANT, so the map stores strings for
        // these two as well.
        text(u"Rows", u"1000000");
        text(u"Bytes", u"4915200");
        Value ratio{u"Ratio", {}, 0.75f};
        ratio.put.vt = VT_R4;
        ratio.put.fltVal = 0.75f;
        values.push_back(ratio);
        Value average{u"Average", {}, 81.5};
        average.put.vt = VT_R8;
        average.put.dblVal = 81.5;
        values.push_back(average);
        for (const char16_t* n : {u"Active", u"Volatile"}) {
            Value b{n, {}, true};
            b.put.vt = VT_BOOL;
            b.put.boolVal = VARIANT_TRUE;
            values.push_back(b);
        }
        i4(u"PartitionCount", 1);
        i4(u"Overflow", 0);
        text(u"Comment", u"kept for the benchmark");
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture;  // to the end of the process
    return *f;
}

void putAll(IWbemClassObject* row) {
    for (Value& v : fixture().values) must(row->Put(v.name.c_str(), 0, &v.put, 0), "Put");
}

void getAll(IWbemClassObject* row) {
    for (Value& v : fixture().values) {
        // Left uninitialised because Get fills it; VariantClear then frees the string of a BSTR
        // property, which would otherwise leak on each pass.
        VARIANT out;
        must(row->Get(v.name.c_str(), 0, &out, nullptr, nullptr), "Get");
        benchmark::DoNotOptimize(out.lVal);
        VariantClear(&out);
    }
}

// Inserts into an empty map and overwrites in a filled one; getAll relies on it having run, as
// at() throws for a missing name.
void putAll(Map& map) {
    for (const Value& v : fixture().values) map[v.name] = v.plain;
}

void getAll(const Map& map) {
    for (const Value& v : fixture().values) {
        MapValue out = map.at(v.name);  // a copy, as Get hands out
        benchmark::DoNotOptimize(out);
    }
}

// One row and one map serve the whole run, so after the first pass the Puts replace existing
// values. A round makes 2000 x 20 = 40,000 Puts and as many Gets per side, yet the rate counts
// instances.
void BM_PutGet(benchmark::State& state) {
    Fixture& f = fixture();
    IWbemClassObject* row = nullptr;
    must(f.rowClass->SpawnInstance(0, &row), "SpawnInstance");
    Map map;
    auto system = [&] {
        for (int i = 0; i < kInstances; ++i) {
            putAll(row);
            getAll(row);
        }
    };
    auto baseline = [&] {
        for (int i = 0; i < kInstances; ++i) {
            putAll(map);
            getAll(map);
        }
    };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, kInstances, system, baseline);
    row->Release();
}

void BM_Spawn(benchmark::State& state) {
    Fixture& f = fixture();
    auto system = [&] {
        for (int i = 0; i < kInstances; ++i) {
            IWbemClassObject* row = nullptr;
            must(f.rowClass->SpawnInstance(0, &row), "SpawnInstance");
            putAll(row);
            row->Release();
        }
    };
    auto baseline = [&] {
        for (int i = 0; i < kInstances; ++i) {
            // Built and destroyed within the pass, its destructor being the counterpart of
            // Release.
            Map map;
            putAll(map);
            benchmark::DoNotOptimize(map);
        }
    };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, kInstances, system, baseline);
}

// Iterations(30) and UseRealTime() add "/iterations:30/real_time" to the reported name, which main
// looks up; change both together.
BENCHMARK(BM_PutGet)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_Spawn)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"Put and Get of 20 properties per instance against a map of variants, instances",
          {"BM_PutGet/iterations:30/real_time", "class_per_s"},
          {"BM_PutGet/iterations:30/real_time", "raw_per_s"},
          0.3},
         {"SpawnInstance, 20 Puts and Release against a new map of variants, instances",
          {"BM_Spawn/iterations:30/real_time", "class_per_s"},
          {"BM_Spawn/iterations:30/real_time", "raw_per_s"},
          0.3}});
}
