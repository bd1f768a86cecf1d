// One GetObjectAsync through the management provider's dispatch (the path's
// class name taken by the path parser, the case-blind lookup in the class
// table, a stub handler that ends the call with SetStatus) beside the same
// path parsed with std::u16string_view and the class found in a std::map,
// calling the same handler; in alternating rounds, with the ratio of the two
// rates (goal: at least 0.2 of the baseline's).
//
//   build/release/bench/bench_mgmtframe
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "benchratio.h"
#include "wbemcli.h"
#include "wmiClassTable.h"
#include "wmiProvider.h"

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);

namespace {

constexpr int kCalls = 20000;

// A sink that only counts, for both sides.
struct CountingSink final : IWbemObjectSink {
    long statuses = 0;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Indicate(LONG, IWbemClassObject**) override { return S_OK; }
    HRESULT SetStatus(LONG, HRESULT, BSTR, IWbemClassObject*) override {
        ++statuses;
        return S_OK;
    }
};

HRESULT stubGetObject(IWbemServices*, const BSTR, LONG, IWbemContext*, IWbemObjectSink* sink, wmiErrorRecord*) {
    sink->SetStatus(WBEM_STATUS_COMPLETE, WBEM_S_NO_ERROR, nullptr, nullptr);
    return WBEM_S_NO_ERROR;
}

void must(HRESULT hr, const char* what) {
    if (FAILED(hr)) {
        std::fprintf(stderr, "%s failed: 0x%08X\n", what, unsigned(hr));
        std::abort();
    }
}

struct Fixture {
    kvt::wbem::Namespace* ns = nullptr;
    IWbemServices* provider = nullptr;
    BSTR path = SysAllocString(u"JQZKVT_TableSpace.Name=\"USERSPACE1\"");
    std::map<std::u16string, wmiGetObjectHandler, std::less<>> classes;

    Fixture() {
        const char schema[] = "class JQZKVT_TableSpace { [key] string Name; };";
        must(kvtWbemOpenNamespace(schema, sizeof schema - 1, &ns, nullptr), "schema");
        IClassFactory* factory = nullptr;
        must(DllGetClassObject(CLSID_KvtWmiProvider, IID_IClassFactory, reinterpret_cast<void**>(&factory)), "factory");
        must(factory->CreateInstance(nullptr, IID_IWbemServices, reinterpret_cast<void**>(&provider)), "provider");
        factory->Release();
        IWbemProviderInit* init = nullptr;
        must(provider->QueryInterface(IID_IWbemProviderInit, reinterpret_cast<void**>(&init)), "init");
        must(init->Initialize(nullptr, 0, nullptr, nullptr, ns, nullptr, nullptr), "Initialize");
        init->Release();
        wmiClassTable[5].getObject = stubGetObject;
        for (const wmiClassEntry& e : wmiClassTable) classes.emplace(e.className, e.getObject);
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture;  // to the end of the process
    return *f;
}

// The baseline: the class name before the first full stop, found in a map.
HRESULT plainDispatch(const Fixture& f, BSTR path, IWbemObjectSink* sink) {
    std::u16string_view p(path, SysStringLen(path));
    const std::u16string_view className = p.substr(0, p.find(u'.'));
    const auto row = f.classes.find(className);
    if (row == f.classes.end()) return WBEM_S_NO_ERROR;
    return row->second(f.ns, path, 0, nullptr, sink, nullptr);
}

void BM_GetObject(benchmark::State& state) {
    Fixture& f = fixture();
    CountingSink sink;
    auto system = [&] {
        for (int i = 0; i < kCalls; ++i) must(f.provider->GetObjectAsync(f.path, 0, nullptr, &sink), "GetObjectAsync");
    };
    auto baseline = [&] {
        for (int i = 0; i < kCalls; ++i) must(plainDispatch(f, f.path, &sink), "plain dispatch");
    };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, kCalls, system, baseline);
    if (sink.statuses == 0) std::abort();
}

BENCHMARK(BM_GetObject)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"GetObjectAsync through the dispatch against a view parse and a map lookup, calls",
                                   {"BM_GetObject/iterations:30/real_time", "class_per_s"},
                                   {"BM_GetObject/iterations:30/real_time", "raw_per_s"},
                                   0.2}});
}
