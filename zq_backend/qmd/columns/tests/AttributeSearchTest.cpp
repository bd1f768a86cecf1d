// The find dialog's column search on a control database: every search with
// conditions of every form against a model of the fixture, which gives
// the (column, owner) pairs each must deliver, in column-id and then
// owner-id order; the scope's checks, the builder's refusals and the
// listing's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FindAttributeKVT.h"
#include "Process.h"
#include "SearchCriteria.h"
#include "StarSchema.h"
#include "Subject.h"
#include "attrtesting.h"

namespace {

using attrtest::text;
using Pairs = std::vector<std::string>;

// Decides which kind flags of a search let the column through. View is a table stored with its
// view flag set, File is a table of the flat-file source FILES, and Table is what is left.
enum class Kind { Table, View, File };
// Picks both the listNext call that moves a search on and the owner object whose name is read
// after each step.
enum class OwnerKind { Source, Process, Star };

// A column of the fixture as the searches must see it.
struct Col {
    // Must come out equal to the text that walk() joins from getDRTableName() and getName(), since
    // the two sides are compared as strings.
    std::string label;  // "TABLE.NAME"
    std::string name;   // as stored
    // Counts from 1 again in each table, so the first columns of several tables share sequence 1.
    int seq;
    Kind kind;
    // Name of the owning source or target, and also its key in ownerIds.
    std::string ir;
    // True for the columns of TGT. The SIR searches must leave these out and the TIR searches must
    // deliver nothing else.
    bool target;
    // The names of the owners that hold the column's table. They repeat by hand what SetUp()
    // stores with hold() and addDataResource(), so a relation changed there has to be changed here
    // too.
    std::vector<std::string> processes, stars;
    // The id that addColumn() returned, the first sort key of the expected order.
    std::string id;
};

struct Criterion {
    const char* attribute;
    const char* op;
    const char* value;
};

// A condition list and which columns it selects.
struct Conditions {
    const char* label;
    std::vector<Criterion> list;
    // 1 joins the conditions with AND, 0 with OR. With a single condition it makes no difference
    // to the model.
    int andSeparator;
    // The model's own answer to the condition list. expected() calls it for every column, so it
    // may be empty only where a test gives its expected pairs itself.
    std::function<bool(const Col&)> selects;
};

// The cast to unsigned char matters because std::tolower is undefined for a negative char other
// than EOF.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The owner objects a search fills beside the column.
struct Owners {
    // A search fills just one of the three, the one its OwnerKind names; walk() does not look at
    // the others.
    InformationResource ir;
    Process pr;
    StarSchema star;
};

using First = std::function<ZQRC(Attribute&, Owners&, ZQLIST<SearchCriteria*>*, int)>;

// A search: how it opens, whose owners it walks, and the owners of a
// column within its scope (none: outside).
struct Search {
    std::string label;
    First first;
    // Has to name the object that the opening call fills, because next() and ownerName() go by it
    // and not by the call.
    OwnerKind owner;
    std::function<std::vector<std::string>(const Col&)> owners;
};

// Builds a small catalog and, beside it, a model of the same columns in cols. walk() runs a search
// against the database, expected() works the same search out from the model, and a test compares
// the two lists. The comparison holds only while SetUp() feeds both sides alike.
class AttributeSearch : public attrtest::AttrDatabase {
protected:
    // The order counts: sources come before their tables, processes and star schemas before the
    // relations that look up their ids, and tables before their columns.
    void SetUp() override {
        AttrDatabase::SetUp();
        // The third argument tells whether values of the attribute are quoted text: 1 for Name and
        // Kind, 0 for Sequence, whose values are numbers.
        findRow("Name", "largeName", 1, 1);
        findRow("Sequence", "seqNo", 0, 2);
        findRow("Kind", "col_Type", 1, 3);
        src = owner("SRC", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR);
        files = owner("FILES", IR_DBTYPE_FLATFILE, IR_SDBTYPE_FFLOCAL);
        tgt = owner("TGT", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR, 1);
        ownerIds = {{"SRC", idOf(*src)}, {"FILES", idOf(*files)}, {"TGT", idOf(*tgt)}};
        makeTable(*src, orders, "S.ORDERS");
        // The flag is set before makeTable() gets the object; the model counts this table as a
        // View from here on.
        ASSERT_EQ(view.setViewFlag(1), 0);
        makeTable(*src, view, "S.V_ORDERS");
        makeTable(*files, file, "orders.txt");
        makeTable(*tgt, fact, "T.FACT");
        for (const char* p : {"P1", "P2", "P3"}) processes[p] = process(p);
        area = std::make_unique<Subject>();
        ASSERT_EQ(area->setName("AREA"), 0);
        ASSERT_EQ(area->create(1), 0);
        // The subject takes P1 and P2 but not P3. That is why inArea() drops P3, and why the view,
        // held by P3 alone, lies outside the subject.
        ASSERT_EQ(area->addProcess(processes["P1"].get()), 0);
        ASSERT_EQ(area->addProcess(processes["P2"].get()), 0);
        for (const char* s : {"X1", "X2"}) stars[s] = star(s);
        // S.ORDERS is held by two processes, so each of its columns must come out twice in a
        // search over every process, once with P1 and once with P2.
        hold("P1", orders), hold("P1", fact), hold("P2", orders), hold("P2", file), hold("P3", view);
        // T.FACT belongs to both star schemas and S.ORDERS to X2 only, which lets a search
        // restricted to X1 show that it leaves X2 out.
        ASSERT_EQ(stars["X1"]->addDataResource(&fact), 0);
        ASSERT_EQ(stars["X2"]->addDataResource(&fact), 0);
        ASSERT_EQ(stars["X2"]->addDataResource(&orders), 0);

        column(orders, "ID", 1, Kind::Table, "SRC", false, {"P1", "P2"}, {"X2"});
        column(orders, "AMOUNT", 2, Kind::Table, "SRC", false, {"P1", "P2"}, {"X2"});
        // The quote in the stored name is there for the condition on O'Brien, which works only if
        // the builder doubles the quote inside the SQL literal.
        column(orders, "O'BRIEN", 3, Kind::Table, "SRC", false, {"P1", "P2"}, {"X2"});
        column(view, "AMOUNT", 1, Kind::View, "SRC", false, {"P3"}, {});
        // Stored in lower case, unlike the other AMOUNT columns, so a search by name that minded
        // case would miss one side or the other.
        column(file, "amount", 1, Kind::File, "FILES", false, {"P2"}, {});
        column(fact, "AMOUNT", 1, Kind::Table, "TGT", true, {"P1"}, {"X1", "X2"});
        column(fact, "CUSTOMER", 2, Kind::Table, "TGT", true, {"P1"}, {"X1", "X2"});
        // Only the upper-case AMOUNT columns have a column type.
        exec("UPDATE " + text(db.table("attribute")) + " SET col_Type = NULL");
        // The lower-case "amount" of the file keeps its null. The IS NULL condition must therefore
        // deliver it together with ID, O'BRIEN and CUSTOMER.
        exec("UPDATE " + text(db.table("attribute")) + " SET col_Type = 'K' WHERE largeName = 'AMOUNT'");
    }

    void exec(const std::string& sql) { ASSERT_EQ(db.exec(ZQSTRING(sql)), 0) << sql; }
    static std::string idOf(const DIRBase& o) { return text(o.getDIRId().toString()); }

    // The search attribute of class Attribute over the column.
    static void findRow(const char* name, const char* column, int quotes, int identifier) {
        // One row ties the name a user searches by to the column put into the SQL, such as
        // "Sequence" to seqNo. The identifier serves as order number as well.
        FindAttributeKVT row;
        ASSERT_EQ(row.setQMDClass("Attribute"), 0);
        ASSERT_EQ(row.setName(name), 0);
        ASSERT_EQ(row.setColumnName(column), 0);
        ASSERT_EQ(row.setFindIdentifier(identifier), 0);
        ASSERT_EQ(row.setOrderNo(identifier), 0);
        ASSERT_EQ(row.setQuotes(quotes), 0);
        ASSERT_EQ(row.setLogicalOper(0), 0);
        ASSERT_EQ(row.create(), 0);
    }
    // Uses EXPECT and not ASSERT, as a fatal assertion can stand only in a function that returns
    // void. The id goes into ownerIds, where hold() and expected() look it up.
    std::unique_ptr<Process> process(const char* name) {
        auto p = std::make_unique<Process>();
        EXPECT_EQ(p->setName(name), 0);
        EXPECT_EQ(p->create(1), 0) << name;
        ownerIds[name] = idOf(*p);
        return p;
    }
    std::unique_ptr<StarSchema> star(const char* name) {
        auto s = std::make_unique<StarSchema>();
        EXPECT_EQ(s->setName(name), 0);
        EXPECT_EQ(s->create(true), 0) << name;
        ownerIds[name] = idOf(*s);
        return s;
    }
    // The process must have been made before: operator[] on a name not yet known would quietly add
    // an empty id and relate that.
    void hold(const char* p, DataResource& dr) { relate("Process_TO_DR", ownerIds[p], idOf(dr)); }
    // Stores one column and records the same facts in cols, so database and model cannot get
    // different names or sequences. The holders and star schemas go to the model only; their
    // relations are made by SetUp().
    void column(DataResource& dr, const char* name, int seq, Kind kind, const char* ir, bool target,
                std::vector<std::string> holders, std::vector<std::string> starsOf) {
        const bool isFile = kind == Kind::File;
        const std::string id =
            addColumn(dr, isFile ? IR_DBTYPE_FLATFILE : IR_DBTYPE_KVT_FAMILY,
                      {.name = name, .nativeType = isFile ? "VARCHAR" : "CHAR", .precision = 5, .isText = 1,
                       .seqNo = seq, .conversion = isFile ? IR_SDBTYPE_FFLOCAL : IR_SDBTYPE_KYLAR});
        cols.push_back({text(dr.getTableName()) + "." + name, name, seq, kind, ir, target, std::move(holders),
                        std::move(starsOf), id});
    }

    // The pairs "TABLE.NAME@OWNER" that a search delivers, until its 3142.
    Pairs walk(const Search& s, const Conditions& c) {
        // Sized in full before the loop, since the list keeps pointers to the elements and a
        // growing vector would move them.
        std::vector<SearchCriteria> criteria(c.list.size());
        ZQLIST<SearchCriteria*> list;
        for (std::size_t i = 0; i < c.list.size(); ++i) {
            EXPECT_EQ(criteria[i].setAttributeName(c.list[i].attribute), 0);
            EXPECT_EQ(criteria[i].setOperatorExp(c.list[i].op), 0);
            EXPECT_EQ(criteria[i].setComparisonValue(c.list[i].value), 0);
            list.append(&criteria[i]);
        }
        Attribute a;
        Owners o;
        Pairs pairs;
        // The opening call already delivers the first pair, or the end code if there is none; the
        // loop therefore reads before it steps.
        ZQRC rc = s.first(a, o, &list, c.andSeparator);
        // Stops a listing that never ends. The largest result the model can ask for is 10 pairs,
        // every process without a condition, so 50 is never reached by a right one; if it were, rc
        // would still be 0 and the check below would fail.
        for (int guard = 0; rc == 0 && guard < 50; ++guard) {
            // Column and owner are read together after each step, so an owner left over from the
            // step before shows up as a wrong pair.
            pairs.push_back(text(a.getDRTableName()) + "." + text(a.getName()) + "@" + ownerName(s.owner, o));
            rc = next(a, o, s.owner);
        }
        EXPECT_EQ(rc, qmd::kNotFound) << text(rc.GetMethodName());
        // The end is reported once. A further step finds no open listing, and this holds as well
        // when the opening call found nothing.
        EXPECT_EQ(next(a, o, s.owner), qmd::kNoListing) << "the end closed the listing";
        return pairs;
    }
    static ZQRC next(Attribute& a, Owners& o, OwnerKind kind) {
        switch (kind) {
        case OwnerKind::Source: return a.listNextByFindInfo(o.ir);
        case OwnerKind::Process: return a.listNextByFindInfoRetProcess(o.pr);
        case OwnerKind::Star: return a.listNextByFindInfoRetSTAR(o.star);
        }
        // Each enumerator returns inside the switch, so this only gives the function a value on
        // its last path.
        return ZQRC();
    }
    static std::string ownerName(OwnerKind kind, Owners& o) {
        switch (kind) {
        case OwnerKind::Source: return text(o.ir.getName());
        case OwnerKind::Process: return text(o.pr.getName());
        case OwnerKind::Star: return text(o.star.getName());
        }
        return "";
    }
    // The model's pairs for a search and conditions, by column id, then owner id.
    Pairs expected(const Search& s, const Conditions& c) {
        // Each entry holds the sort key, column id and owner id, and then the text that walk()
        // would give. The ids are needed for the order alone and are dropped at the end.
        std::vector<std::pair<std::pair<std::string, std::string>, std::string>> found;
        for (const Col& col : cols)
            if (c.selects(col))
                for (const std::string& o : s.owners(col))
                    found.push_back({{col.id, ownerIds[o]}, col.label + "@" + o});
        // Pairs compare by their first part and then their second, which gives column id before
        // owner id. Both are compared as strings, so the result follows the ids and not names or
        // sequence numbers.
        std::sort(found.begin(), found.end());
        Pairs pairs;
        for (const auto& f : found) pairs.push_back(f.second);
        return pairs;
    }

    // Owners of a column within a scope.
    static std::vector<std::string> ir(const Col& c, bool keep) { return keep ? std::vector{c.ir} : std::vector<std::string>{}; }
    // Works on its own copy and returns it. {P1, P2} restricted to P2 gives {P2}; {P3} restricted
    // to P2 gives an empty list, which means outside the scope.
    static std::vector<std::string> only(std::vector<std::string> all, const char* one) {
        all.erase(std::remove_if(all.begin(), all.end(), [&](const std::string& s) { return s != one; }), all.end());
        return all;
    }
    static std::vector<std::string> inArea(const Col& c) {
        std::vector<std::string> kept;
        for (const std::string& p : c.processes)
            if (p != "P3") kept.push_back(p);
        return kept;
    }

    // Each entry pairs an opening call with the model's view of its scope. Several hold plain
    // pointers to the fixture's objects, so they must not outlive the test, and SetUp() must have
    // run first.
    std::vector<Search> searches() {
        InformationResource* srcp = src.get();
        InformationResource* tgtp = tgt.get();
        Process* p2 = processes["P2"].get();
        Subject* sub = area.get();
        StarSchema* x1 = stars["X1"].get();
        // In the plain search the last two arguments choose the kind: 0, 0 takes every column, 1,
        // 1 only those of views, and 0, 1 only those of files.
        return {
            {"all columns", [](Attribute& a, Owners& o, auto* l, int s) { return a.listFirstByFindInfo(l, s, 0, o.ir, 0, 0); },
             OwnerKind::Source, [](const Col& c) { return ir(c, true); }},
            {"views", [](Attribute& a, Owners& o, auto* l, int s) { return a.listFirstByFindInfo(l, s, 0, o.ir, 1, 1); },
             OwnerKind::Source, [](const Col& c) { return ir(c, c.kind == Kind::View); }},
            {"files", [](Attribute& a, Owners& o, auto* l, int s) { return a.listFirstByFindInfo(l, s, 0, o.ir, 0, 1); },
             OwnerKind::Source, [](const Col& c) { return ir(c, c.kind == Kind::File); }},
            {"every source", [](Attribute& a, Owners& o, auto* l, int s) {
                 // A null source means all sources, yet not the targets: five of the seven columns
                 // remain.
                 return a.listFirstByFindInfoSIR(l, s, 0, o.ir, nullptr, 1, 1, 1); },
             OwnerKind::Source, [](const Col& c) { return ir(c, !c.target); }},
            {"tables of SRC", [srcp](Attribute& a, Owners& o, auto* l, int s) {
                 // Only the last of the three flags is set, which stands for ordinary tables.
                 // V_ORDERS belongs to SRC too but is a view and must stay out.
                 return a.listFirstByFindInfoSIR(l, s, 0, o.ir, srcp, 0, 0, 1); },
             OwnerKind::Source, [](const Col& c) { return ir(c, c.ir == "SRC" && c.kind == Kind::Table); }},
            {"views and files of sources", [](Attribute& a, Owners& o, auto* l, int s) {
                 return a.listFirstByFindInfoSIR(l, s, 0, o.ir, nullptr, 1, 1, 0); },
             OwnerKind::Source, [](const Col& c) { return ir(c, !c.target && c.kind != Kind::Table); }},
            {"every target", [](Attribute& a, Owners& o, auto* l, int s) {
                 return a.listFirstByFindInfoTIR(l, s, 0, o.ir, nullptr); },
             OwnerKind::Source, [](const Col& c) { return ir(c, c.target); }},
            {"files of TGT", [tgtp](Attribute& a, Owners& o, auto* l, int s) {
                 // TGT has one ordinary table and no files, so this search must end at its opening
                 // call whatever the condition.
                 return a.listFirstByFindInfoTIR(l, s, 0, o.ir, tgtp, 1, 0); },
             OwnerKind::Source, [](const Col&) { return std::vector<std::string>{}; }},
            {"every process", [](Attribute& a, Owners& o, auto* l, int s) {
                 return a.listFirstByFindInfoProcess(l, s, 0, o.pr, nullptr, 1, 1, 1); },
             OwnerKind::Process, [](const Col& c) { return c.processes; }},
            {"tables of processes", [](Attribute& a, Owners& o, auto* l, int s) {
                 return a.listFirstByFindInfoProcess(l, s, 0, o.pr, nullptr, 0, 0, 1); },
             OwnerKind::Process, [](const Col& c) { return c.kind == Kind::Table ? c.processes : std::vector<std::string>{}; }},
            {"no kind named in P2", [p2](Attribute& a, Owners& o, auto* l, int s) {
                 // With all three flags 0 the kind is not restricted at all. Without a condition
                 // P2 gives four columns, the three of ORDERS and the one of the file.
                 return a.listFirstByFindInfoProcess(l, s, 0, o.pr, p2, 0, 0, 0); },
             OwnerKind::Process, [](const Col& c) { return only(c.processes, "P2"); }},
            {"subject AREA", [sub](Attribute& a, Owners& o, auto* l, int s) {
                 // The last flag is left to its default, and the model still expects the ordinary
                 // tables of P1 and P2.
                 return a.listFirstByFindInfoSubject(l, s, 0, o.pr, sub, 1, 1); },
             OwnerKind::Process, [](const Col& c) { return inArea(c); }},
            {"any subject", [](Attribute& a, Owners& o, auto* l, int s) {
                 // A null subject lifts the restriction altogether: P3, which SetUp() puts into no
                 // subject, is expected too.
                 return a.listFirstByFindInfoSubject(l, s, 0, o.pr, nullptr, 1, 1, 1); },
             OwnerKind::Process, [](const Col& c) { return c.processes; }},
            {"every star schema", [](Attribute& a, Owners& o, auto* l, int s) {
                 // Without a condition this gives seven pairs: the two columns of FACT with X1 and
                 // X2 each, and the three of ORDERS with X2.
                 return a.listFirstByFindInfoStarSchema(l, s, 0, o.star); },
             OwnerKind::Star, [](const Col& c) { return c.stars; }},
            {"star schema X1", [x1](Attribute& a, Owners& o, auto* l, int s) {
                 return a.listFirstByFindInfoStarSchema(l, s, 0, o.star, x1); },
             OwnerKind::Star, [](const Col& c) { return only(c.stars, "X1"); }},
        };
    }

    std::unique_ptr<InformationResource> src, files, tgt;
    DataResource orders, view, file, fact;
    std::map<std::string, std::unique_ptr<Process>> processes;
    std::map<std::string, std::unique_ptr<StarSchema>> stars;
    std::unique_ptr<Subject> area;
    // One map for sources, processes and star schemas alike, so no two owners of the fixture may
    // share a name.
    std::map<std::string, std::string> ownerIds;
    std::vector<Col> cols;
};

// Each predicate states the result by the stored names. Text compares without regard to case: 'id'
// finds ID, and BETWEEN 'b' AND 'd' finds only CUSTOMER. The operator may be in lower case, an IN
// list may come with or without its parentheses, and IS NULL takes no notice of its value. In the
// AND entry ORDERS.AMOUNT matches the name but has sequence 2, so it drops out.
const Conditions kConditions[] = {
    {"LIKE on a name", {{"Name", "like", "%amount%"}}, 1, [](const Col& c) { return lower(c.name) == "amount"; }},
    {"IN list", {{"Name", "IN", "'id', 'Customer'"}}, 1,
     [](const Col& c) { return c.name == "ID" || c.name == "CUSTOMER"; }},
    {"BETWEEN", {{"Name", "BETWEEN", "'b' AND 'd'"}}, 1, [](const Col& c) { return c.name == "CUSTOMER"; }},
    {"IS NULL", {{"Kind", "IS NULL", "ignored"}}, 1, [](const Col& c) { return c.name != "AMOUNT"; }},
    {"a number column", {{"Sequence", ">=", "2"}}, 1, [](const Col& c) { return c.seq >= 2; }},
    {"number IN", {{"Sequence", "IN", "(1, 3)"}}, 1, [](const Col& c) { return c.seq != 2; }},
    {"the value O'Brien", {{"Name", "=", "O'Brien"}}, 1, [](const Col& c) { return c.name == "O'BRIEN"; }},
    {"AND", {{"Name", "LIKE", "%a%"}, {"Sequence", "=", "1"}}, 1,
     [](const Col& c) { return lower(c.name) == "amount" && c.seq == 1; }},
    {"OR", {{"Name", "=", "id"}, {"Name", "=", "customer"}}, 0,
     [](const Col& c) { return c.name == "ID" || c.name == "CUSTOMER"; }},
    {"no condition", {}, 1, [](const Col&) { return true; }},
};

// Runs every search with every condition list. Comparing whole vectors checks the content, the
// order and that no pair comes twice.
TEST_F(AttributeSearch, EverySearchDeliversEachColumnWithEachOwnerOnceInStep) {
    std::size_t delivered = 0;
    for (const Search& s : searches())
        for (const Conditions& c : kConditions) {
            const Pairs pairs = walk(s, c);
            EXPECT_EQ(pairs, expected(s, c)) << s.label << ", " << c.label;
            delivered += pairs.size();
        }
    // Two empty lists are equal, so a fixture that stored nothing and a model without columns
    // would pass unnoticed. The total rules that out; the searches without a condition alone
    // account for 71 pairs.
    EXPECT_GT(delivered, 100u) << "the fixture gives the searches something to find";
}

TEST_F(AttributeSearch, OrConditionsWithinOneProcessFindNoColumnOutsideIt) {
    // The ordinary tables of P2: its file's "amount" and the AMOUNT and
    // CUSTOMER of the other processes' tables match a term but lie outside;
    // the scope holds for both terms.
    const Search tablesOfP2{"P2", [this](Attribute& a, Owners& o, auto* l, int s) {
                                return a.listFirstByFindInfoProcess(l, s, 0, o.pr, processes["P2"].get(), 0, 0, 1); },
                            OwnerKind::Process, [](const Col& c) { return only(c.processes, "P2"); }};
    // The predicate stays empty because the expected pair is written out below and expected() is
    // not called.
    const Conditions either{"OR", {{"Name", "=", "amount"}, {"Name", "=", "customer"}}, 0, nullptr};
    // In SQL, AND binds tighter than OR. Without parentheses around the terms, the scope would
    // bind to one of them only and the other would let columns of other tables in.
    EXPECT_EQ(walk(tablesOfP2, either), (Pairs{"ORDERS.AMOUNT@P2"}));
}

TEST_F(AttributeSearch, ARestrictingObjectNeverStoredGives3104BeforeAnyStatement) {
    Process never;
    Subject none;
    StarSchema noStar;
    InformationResource noSource;
    // A condition the builder would refuse: the check comes first.
    SearchCriteria refused;
    ASSERT_EQ(refused.setAttributeName("Name"), 0);
    // No operator the builder knows, so any call that gets as far as building the clause answers
    // with kOperatorRefused.
    ASSERT_EQ(refused.setOperatorExp("; drop"), 0);
    ZQLIST<SearchCriteria*> list;
    list.append(&refused);
    Attribute a;
    Owners o;
    const struct {
        std::function<ZQRC()> first;
        // The star schema search gives two names: its check for a stored object reports
        // "listFirstByFindInfoStar", while its end of listing reports
        // "listFirstByFindInfoStarSchema".
        const char* method;
    } cases[] = {
        {[&] { return a.listFirstByFindInfoProcess(&list, 1, 0, o.pr, &never, 1, 1, 1); },
         "Attribute::listFirstByFindInfoProcess"},
        {[&] { return a.listFirstByFindInfoSubject(&list, 1, 0, o.pr, &none, 1, 1, 1); },
         "Attribute::listFirstByFindInfoSubject"},
        {[&] { return a.listFirstByFindInfoSIR(&list, 1, 0, o.ir, &noSource, 1, 1, 1); },
         "Attribute::listFirstByFindInfoSIR"},
        {[&] { return a.listFirstByFindInfoTIR(&list, 1, 0, o.ir, &noSource, 1, 1); },
         "Attribute::listFirstByFindInfoTIR"},
        {[&] { return a.listFirstByFindInfoStarSchema(&list, 1, 0, o.star, &noStar); },
         "Attribute::listFirstByFindInfoStar"},
    };
    for (const auto& c : cases) {
        const ZQRC rc = c.first();
        EXPECT_EQ(rc, qmd::kNotStored) << c.method;
        EXPECT_EQ(text(rc.GetMethodName()), c.method);
        EXPECT_EQ(text(rc.token(0)), "Attribute");
        EXPECT_EQ(a.listNextByFindInfoRetProcess(o.pr), qmd::kNoListing) << "no listing opened";
    }
    // A stored process with the same condition reaches the builder.
    const ZQRC built = a.listFirstByFindInfoProcess(&list, 1, 0, o.pr, processes["P1"].get(), 1, 1, 1);
    // Shows that the condition is refused as soon as the object is stored, so the kNotStored
    // answers above came from the earlier check.
    EXPECT_EQ(built, qmd::kOperatorRefused);
}

TEST_F(AttributeSearch, ARefusedConditionOpensNothingAndSaysWhichSearch) {
    SearchCriteria c;
    ASSERT_EQ(c.setAttributeName("Name"), 0);
    ASSERT_EQ(c.setOperatorExp("IN"), 0);
    // Name is an attribute with quoted values, and neither item has quotes.
    ASSERT_EQ(c.setComparisonValue("id, customer"), 0);
    ZQLIST<SearchCriteria*> list;
    list.append(&c);
    Attribute a;
    Owners o;
    const ZQRC rc = a.listFirstByFindInfo(&list, 1, 0, o.ir, 0, 0);
    EXPECT_EQ(rc, qmd::kInNoQuote);
    EXPECT_NE(text(rc.GetComment()).find("Attribute::listFirstByFind"), std::string::npos);
    EXPECT_EQ(a.listNextByFindInfo(o.ir), qmd::kNoListing);
    // The owner object must not look filled after a refusal.
    EXPECT_EQ(o.ir.isStored(), 0);
}

TEST_F(AttributeSearch, NoMatchEndsAtOnceWithTheSearchsOwnCodeOrTheOwners) {
    SearchCriteria c;
    ASSERT_EQ(c.setAttributeName("Name"), 0);
    ASSERT_EQ(c.setOperatorExp("="), 0);
    ASSERT_EQ(c.setComparisonValue("nothing"), 0);
    ZQLIST<SearchCriteria*> list;
    list.append(&c);
    Attribute a;
    Owners o;
    ZQRC rc = a.listFirstByFindInfoSIR(&list, 1, 0, o.ir, nullptr, 1, 1, 1);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::listFirstByFindInfoSIR");
    rc = a.listFirstByFindInfoStarSchema(&list, 1, 0, o.star, stars["X1"].get());
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::listFirstByFindInfoStarSchema");
    // The plain search hands over to its owner's listing, which ends too.
    rc = a.listFirstByFindInfo(&list, 1, 0, o.ir, 0, 0);
    EXPECT_EQ(rc, qmd::kNotFound);
    // The method name tells who ended the search. Here it is the owner class, whereas the scoped
    // searches above report under their own names.
    EXPECT_EQ(text(rc.GetMethodName()), "InformationResource::listFirstByAttribute");
    EXPECT_EQ(a.listNextByFindInfo(o.ir), qmd::kNoListing);
}

// The builder's column form, reached as the class's own services.
class FindInfo : public Attribute {
public:
    using Attribute::buildFindInfoBase;
    using Attribute::buildWhereBetween;
    using Attribute::buildWhereIn;
    using Attribute::getNameSingleQ;
};

// Needs the fixture although it opens no listing: "Sequence" turns into seqNo through the row that
// SetUp() stored.
TEST_F(AttributeSearch, TheBuildersColumnForm) {
    EXPECT_EQ(text(FindInfo::getNameSingleQ("O'Brien")), "O''Brien");
    // A quote that is already doubled stays as it is, so a value that passes through twice is not
    // changed again.
    EXPECT_EQ(text(FindInfo::getNameSingleQ("It''s")), "It''s");
    SearchCriteria c;
    ASSERT_EQ(c.setAttributeName("Sequence"), 0);
    ASSERT_EQ(c.setOperatorExp("="), 0);
    ASSERT_EQ(c.setComparisonValue("5a"), 0);
    ZQLIST<SearchCriteria*> list;
    list.append(&c);
    ZQRC rc;
    // A refused value gives an empty clause, and the reason is found only in rc. An empty text
    // alone does not tell a caller what happened.
    EXPECT_EQ(text(FindInfo::buildFindInfoBase(&list, 1, 0, rc, 1)), "");
    EXPECT_EQ(rc, qmd::kValueRefused);
    EXPECT_EQ(text(rc.GetExecutableName()), "QMDPATTR");
    ASSERT_EQ(c.setComparisonValue("5"), 0);
    // Clears the refusal of the call before, so that it cannot be taken for the outcome of the
    // next one.
    rc = ZQRC();
    // The last argument chooses whether the column carries the alias "a.", as the next two calls
    // show.
    EXPECT_EQ(text(FindInfo::buildFindInfoBase(&list, 1, 0, rc, 1)), " where ( a.seqNo = 5)");
    EXPECT_EQ(text(FindInfo::buildFindInfoBase(&list, 1, 0, rc, 0)), " where ( seqNo = 5)");
    ZQSTRING value = "'a' or 'c'", column = "largeName", op = "BETWEEN", clause;
    rc = FindInfo::buildWhereBetween(value, column, op, clause);
    EXPECT_EQ(rc, qmd::kBetweenNoAnd);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::buildWhereBetween");
    // The first item is quoted and the second is not, which has a code of its own, apart from the
    // one for a list without any quotes.
    value = "'a', b";
    op = "IN";
    rc = FindInfo::buildWhereIn(value, column, op, clause);
    EXPECT_EQ(rc, qmd::kInItemNoQuote);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::buildWhereIn");
}

}  // namespace
