// The export list's offers against a bare hash set: 100,000 offers of 50,000
// column maps (every map once, half of them twice more, in random order)
// through Tag_ExpList::addElem, which builds each map's key list, looks it
// up and appends the new ones, beside the same offers' key lists made and
// turned into texts (inside the timed loop, as addElem makes its own) and
// inserted into a std::unordered_set. Each iteration runs both,
// in alternating order, on an empty list and set. The ratio of the two
// rates is printed at the end.
//
//   build/release/bench/bench_exportlist
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "Map.h"
#include "Tag_ExpList.h"
#include "benchratio.h"

namespace {

constexpr int kMaps = 50000;
constexpr int kOffers = 100000;

struct Offers {
    std::vector<std::unique_ptr<Map>> maps;
    std::vector<Map*> offers;
};

const Offers& offers() {
    static const Offers* made = [] {
        auto o = new Offers;  // to the end
        for (int i = 0; i < kMaps; ++i) {
            auto map = std::make_unique<Map>();
            if (map->setBVName("step (" + std::to_string(i / 100) + ")") != 0 || map->setSeqNo(i % 100) != 0)
                std::abort();
            o->offers.push_back(map.get());
            if (i % 2 == 0) o->offers.insert(o->offers.end(), 2, map.get());
            o->maps.push_back(std::move(map));
        }
        std::shuffle(o->offers.begin(), o->offers.end(), std::mt19937(118));
        o->offers.resize(kOffers);
        return o;
    }();
    return *made;
}

void BM_Offers(benchmark::State& state) {
    const Offers& o = offers();
    auto list = std::make_unique<Tag_ExpList>();
    std::unordered_set<std::u16string> set;
    std::size_t listed = 0, inSet = 0;
    zqtest::alternateRounds(
        state, kOffers,
        [&] {
            Euit_ParmList keys;
            for (Map* map : o.offers) listed += list->addElem(map, keys) == 0;
        },
        [&] {
            Euit_ParmList keys;
            for (Map* map : o.offers) {
                Tag_ExpList::getKeys(map, keys);
                inSet += set.insert(keys.toString()).second;
            }
        },
        [&] {
            list = std::make_unique<Tag_ExpList>();
            set.clear();
        });
    if (listed != inSet) {
        std::fprintf(stderr, "the list kept %zu objects, the set %zu\n", listed, inSet);
        std::abort();
    }
}

BENCHMARK(BM_Offers)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"Tag_ExpList::addElem against key lists made and kept in a bare unordered_set, offers",
                                   {"BM_Offers/iterations:10/real_time", "class_per_s"},
                                   {"BM_Offers/iterations:10/real_time", "raw_per_s"}}});
}
