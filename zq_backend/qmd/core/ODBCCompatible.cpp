/*
 * Expands a table of source types into a flat list of pairs on first use, then answers queries by
 * scanning that list for exact matches. The listing methods filter the pairs by source and hand
 * back the compatible type, with the caller's index holding the place between calls; isCompatible
 * looks for one pair.
 */
#include "ODBCCompatible.h"

ODBCCompatible* ODBCCompatible::Instance = nullptr;

namespace {

// The longest groups have six types; a seventh in a group would not compile until this grows.
constexpr std::size_t kMostCompatible = 6;

// The pairs of one source type, in list order.
struct Group {
    const char* source;
    const char* compatible[kMostCompatible];  // the first ones; the rest null
};

// The order inside a group is the order a listing hands out. Five groups of six, CHAR with two and
// seven single ones make the 39 pairs.
const Group kGroups[] = {
    {"CHAR", {"CHAR", "VARCHAR"}},
    {"NUMERIC", {"NUMERIC", "DECIMAL", "FLOAT", "INTEGER", "SMALLINT", "DOUBLE"}},
    {"DECIMAL", {"DECIMAL", "FLOAT", "INTEGER", "NUMERIC", "SMALLINT", "DOUBLE"}},
    {"INTEGER", {"INTEGER", "DECIMAL", "FLOAT", "NUMERIC", "SMALLINT", "DOUBLE"}},
    {"SMALLINT", {"SMALLINT"}},
    {"FLOAT", {"FLOAT", "DECIMAL", "INTEGER", "NUMERIC", "SMALLINT", "DOUBLE"}},
    {"DOUBLE", {"DOUBLE", "FLOAT", "DECIMAL", "INTEGER", "NUMERIC", "SMALLINT"}},
    {"DATE", {"DATE"}},
    {"TIME", {"TIME"}},
    {"TIMESTAMP", {"TIMESTAMP"}},
    {"VARCHAR", {"VARCHAR"}},
    {"GRAPHIC", {"GRAPHIC"}},
    {"VARGRAPHIC", {"VARGRAPHIC"}},
};

// Pairs of the source type.
auto fromSource(const ZQSTRING& source) {
    // Holds a reference, so the source text must outlive the test.
    return [&source](const compatibleElement& e) { return e.getODBCTypeSrc() == source; };
}

}  // namespace

ODBCCompatible* ODBCCompatible::getInstance() {
    // The failure handler is empty because initialization has no failing path.
    return qmd::builtInList(Instance, &ODBCCompatible::initialization, [](const ZQRC&) {});
}

ZQRC ODBCCompatible::initialization() {
    for (const Group& g : kGroups)
        for (const char* compatible : g.compatible)
            if (compatible) list_.emplace_back(g.source, compatible);
    return ZQRC();
}

ZQSTRING ODBCCompatible::listFirstCompType(const ZQSTRING& ODBCSrc, convrIterator& index) {
    const std::vector<compatibleElement>& pairs = getInstance()->list_;
    // A listing may look as far as the number of pairs beyond its first.
    const compatibleElement* e = qmd::listFirstRow(pairs, fromSource(ODBCSrc),
                                                   static_cast<unsigned>(pairs.size()), index);
    return e ? e->getODBCTypeComp() : ZQSTRING();
}

ZQSTRING ODBCCompatible::listNextCompType(const ZQSTRING& ODBCSrc, convrIterator& index) {
    const compatibleElement* e = qmd::listNextRow(getInstance()->list_, fromSource(ODBCSrc), index);
    return e ? e->getODBCTypeComp() : ZQSTRING();
}

int ODBCCompatible::isCompatible(const ZQSTRING& ODBCsrc, const ZQSTRING& ODBCcompare) {
    // Direction matters: source CHAR with VARCHAR gives 1, source VARCHAR with CHAR gives 0.
    for (const compatibleElement& e : getInstance()->list_)
        if (e.getODBCTypeSrc() == ODBCsrc && e.getODBCTypeComp() == ODBCcompare) return 1;
    return 0;
}
