#include "exportdatatesting.h"
#include "targetpaths.h"

#include <algorithm>
#include <fstream>

#include "AgentSite.h"
#include "Euit_List.h"
#include "ImportDriver.h"
#include "SecurityGroup.h"
#include "Tag_ExpList.h"
#include "UserFunction.h"
#include "ZQResolveMessage.h"
#include "tagnormalise.h"

namespace exportdatatest {

namespace {

template <class T>
void storeDefault(T& object, const char* name) {
    ASSERT_EQ(object.setName(name), 0) << name;
    ASSERT_EQ(object.setZQdefault(1), 0) << name;
    ASSERT_EQ(object.create(1), 0) << name;
}

}  // namespace

std::string normalised(const std::string& tagText) { return tagnormalise::normalised(tagText); }

Lines objectTags(const std::string& type, const Lines& parms) {
    Lines lines = {":ACTION.OBJINST(MERGE)", ":OBJECT.TYPE(" + type + ")", ":INSTANCE."};
    for (const std::string& parm : parms) lines.push_back("    " + parm);
    return lines;
}

Lines relationTags(const std::string& kind, const std::string& sourceType, const std::string& sourceKeys,
                   const std::string& targetType, const std::string& targetKeys) {
    return {":ACTION.RELATION(ADD)",
            ":RELTYPE.TYPE(" + kind + ") SOURCETYPE(" + sourceType + ") TARGETYPE(" + targetType + ")", ":INSTANCE.",
            "    SOURCEKEY(" + sourceKeys + " )", "    TARGETKEY(" + targetKeys + " )"};
}

Lines sourceTags(const std::string& name, const Lines& more) {
    Lines parms = {"NAME(" + name + ")", "DBNAME(DB" + name + ")", "DBTYPE(1)"};
    parms.insert(parms.end(), more.begin(), more.end());
    return objectTags("DATABASE", parms);
}

Lines tableTags(const std::string& source, const std::string& schema, const std::string& table, const Lines& columns) {
    const std::string keys = "DBNAME(" + source + ") OWNER(" + schema + ") TABLES(" + table + ")";
    Lines lines =
        joined({objectTags("TABLES", {"DBNAME(" + source + ")", "OWNER(" + schema + ")", "TABLES(" + table + ")"}),
                relationTags("CONTAIN", "DATABASE", "NAME(" + source + ") DBNAME(DB" + source + ")", "TABLES", keys)});
    int position = 0;
    for (const std::string& column : columns) {
        lines =
            joined({lines,
                    objectTags("COLUMN", {"DBNAME(" + source + ")", "OWNER(" + schema + ")", "TABLES(" + table + ")",
                                          "COLUMNS(" + column + ")", "NAME(" + column + ")", "DATATYPE(INTEGER)",
                                          "NATIVEDT(INTEGER)", "POSNO(" + std::to_string(++position) + ")"}),
                    relationTags("CONTAIN", "TABLES", keys, "COLUMN", keys + " COLUMNS(" + column + ")")});
    }
    return lines;
}

namespace {

std::string keysOf(const KeyColumn& c) { return "DBNAME(" + c.source + ") OWNER(dbo) TABLES(" + c.table + ")"; }

// A key map of the key with its sides.
Lines keyMapTags(const std::string& keyType, const std::string& keyId, const std::string& mapId,
                 const KeyColumn& primary, const KeyColumn* foreign) {
    const std::string map = "MAPID(" + mapId + ")";
    Lines lines =
        joined({objectTags("RZTKYMAP", {map, "NAME(" + mapId + ")", "MAPSEQNO(1)"}),
                relationTags("CONTAIN", "MAPPCOL", map, "COLUMN", keysOf(primary) + " COLUMNS(" + primary.column + ")"),
                relationTags("CONTAIN", "RZTKYMAP", map, "MAPPCOL", map)});
    if (foreign)
        lines = joined(
            {lines,
             relationTags("CONTAIN", "MAPFCOL", map, "COLUMN", keysOf(*foreign) + " COLUMNS(" + foreign->column + ")"),
             relationTags("CONTAIN", "RZTKYMAP", map, "MAPFCOL", map)});
    return joined({lines, relationTags("CONTAIN", keyType, "KEYID(" + keyId + ")", "RZTKYMAP", map)});
}

}  // namespace

Lines primaryKeyTags(const std::string& keyId, const KeyColumn& column) {
    return joined({objectTags("RZTPKEY", {"KEYID(" + keyId + ")", "NAME(" + keyId + ")"}),
                   keyMapTags("RZTPKEY", keyId, keyId + "M", column, nullptr),
                   relationTags("CONTAIN", "TABLES", keysOf(column), "RZTPKEY", "KEYID(" + keyId + ")")});
}

Lines foreignKeyTags(const std::string& keyId, const std::string& primaryKeyId, const KeyColumn& parent,
                     const KeyColumn& child) {
    return joined({objectTags("RZTFKEY", {"KEYID(" + keyId + ")", "NAME(" + keyId + ")"}),
                   relationTags("LINK", "RZTFKEY", "KEYID(" + keyId + ")", "RZTPKEY", "KEYID(" + primaryKeyId + ")"),
                   keyMapTags("RZTFKEY", keyId, keyId + "M", parent, &child),
                   relationTags("CONTAIN", "TABLES", keysOf(child), "RZTFKEY", "KEYID(" + keyId + ")")});
}

Lines joined(std::initializer_list<Lines> pieces) {
    Lines lines;
    for (const Lines& piece : pieces) lines.insert(lines.end(), piece.begin(), piece.end());
    return lines;
}

std::vector<Lines> instances(const Lines& tagLines, const std::string& type) {
    std::vector<Lines> found;
    for (std::size_t i = 0; i + 1 < tagLines.size(); ++i) {
        if (tagLines[i] != ":OBJECT.TYPE(" + type + ")") continue;
        Lines parms;
        for (std::size_t j = i + 2; j < tagLines.size() && tagLines[j].starts_with("    "); ++j)
            parms.push_back(tagLines[j].substr(4));
        found.push_back(parms);
    }
    return found;
}

long long countLines(const Lines& tagLines, const std::string& line) {
    return std::count(tagLines.begin(), tagLines.end(), line);
}

long long positionOf(const Lines& tagLines, const std::string& line, std::size_t from) {
    for (std::size_t i = from; i < tagLines.size(); ++i)
        if (tagLines[i] == line) return static_cast<long long>(i);
    return -1;
}

std::string golden(const std::string& name) {
    std::ifstream in(std::string(ZQ_TAGEXPORT_GOLDEN) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string tagText(const Lines& lines) {
    std::string text = ":DISKCNTL.SEQUENCE( 1,-)\n:COMMENT.SYSTEM(V8.1.0)\n:COMMENT.------------------------------\n";
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

void ExportDataTest::SetUp() {
    Euit_List::instance().clear();
    AgentSite site;
    ASSERT_EQ(site.setSiteOS(OS_LINUX), 0);
    storeDefault(site, "Default Agent Site");
    SecurityGroup group;
    storeDefault(group, "Default Security Group");
    for (const char* name : {"UFAdministration", "UFOperations"}) {
        UserFunction function;
        ASSERT_EQ(function.setName(name), 0);
        ASSERT_EQ(function.create(1), 0) << name;
    }
    ASSERT_EQ(db.connection().commit(), 0);
}

ZQRC ExportDataTest::importTags(const std::string& text) {
    Euit_List::instance().clear();
    ZQResolveMessage codes("kvttkl.mo");
    const ImportRun run{.tagFile = folder.write("import.tag", text),
                        .logDir = folder.path().string(),
                        .feedbackFile = "",
                        .restart = 0,
                        .database = "CTLDB"};
    const ZQRC rc = process_tags(run, codes, "TAGIMPORT: ");
    Euit_List::instance().clear();
    return rc;
}

std::string ExportDataTest::importLog() const { return folder.read("import.log"); }

ZQRC ExportDataTest::exportSources(const Lines& sources) {
    Lines control = {"<IR>"};
    control.insert(control.end(), sources.begin(), sources.end());
    return exportLines(control);
}

void ExportDataTest::expectGolden(const std::string& name, const Lines& sources) {
    Lines control = {"<IR>"};
    control.insert(control.end(), sources.begin(), sources.end());
    expectGoldenRun(name, {name + ".in"}, control);
}

void ExportDataTest::expectReadBackGolden(const std::string& name, const Lines& sources) {
    Lines control = {"<IR>"};
    control.insert(control.end(), sources.begin(), sources.end());
    expectGoldenRun(name, {name + ".tag"}, control);
}

void ExportDataTest::expectGoldenRun(const std::string& name, const Lines& inputs, const Lines& control,
                                     const ExportTable& table, const ExportOptions& options) {
    for (const std::string& input : inputs) ASSERT_EQ(importTags(golden(input)), 0) << input << "\n" << importLog();
    Tag_ExpList::resetForTests();
    const ZQRC rc = exportLines(control, table, options);
    ASSERT_EQ(rc, 0) << exportruntest::messageOf(rc);
    const std::string written = exported();
    const std::string expected = name + ".tag";
    const char* update = std::getenv("ZQ_UPDATE_GOLDEN");
    if (update != nullptr && *update != '\0' && std::find(inputs.begin(), inputs.end(), expected) == inputs.end())
        std::ofstream(std::string(ZQ_TAGEXPORT_GOLDEN) + "/" + expected, std::ios::binary) << written;
    EXPECT_EQ(written, golden(expected));
}

}  // namespace exportdatatest
