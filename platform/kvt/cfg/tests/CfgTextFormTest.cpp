// The text forms: every class and every list task round-trips (empty
// values, values with "~", every field at its widest), records chain, a
// text cut short or malformed leaves the output untouched, a value holding
// the separator is refused, and the fuzzer's corpus keeps its properties.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cfgtext.h"
#include "cfgtextformcheck.h"
#include "fuzzcorpus.h"
#include "sqle.h"
#include "targetpaths.h"
#include "textforms.h"

namespace {

// Fills every field of a record through its field list: texts with a
// pattern to the field's width, numbers at their highest, flags 1, lists
// with two such elements; a node gets a protocol with its detail.
class Filler {
public:
    // Marks this class as an Io that stores into records, as TextReader does; the field lists then
    // get a mutable record.
    static constexpr bool reading = true;
    explicit Filler(std::string pattern) : m_pattern(std::move(pattern)) {}
    bool ok() const { return true; }
    void fail() {}

    // The longest value the reader takes, since it refuses a value of N characters or more. For a
    // char[9] and "~x" that is "~x~x~x~x" and the NUL; with the empty pattern just the NUL is
    // written.
    template <size_t N>
    void text(char (&field)[N]) {
        std::string value = repeat(N - 1);
        std::memcpy(field, value.c_str(), value.size() + 1);
    }
    // A cfgString has no array width to fill, so 300 characters stand for a long one.
    void text(cfgString& value) { value.assign(repeat(300).c_str()); }
    void ch(char& value) { value = m_pattern.empty() ? '\0' : m_pattern[0]; }
    template <class N>
    void number(N& value) {
        // The highest value of the field's own type, 65535 for a uint16_t, so that reading back
        // has to cover the type's upper end.
        value = m_pattern.empty() ? N{} : std::numeric_limits<N>::max();
    }
    template <size_t N>
    void bytes(uint8_t (&values)[N]) {
        for (uint8_t& value : values) value = m_pattern.empty() ? 0 : 1;
    }
    // T is the element class and L the type the record declares for its list, hence the casts.
    // Each element goes through fill, so an element that is a node takes the overload for nodes.
    template <class T, class L>
    void list(L*& list) {
        cfgList<T>::release(static_cast<cfgList<T>*>(list));
        list = cfgList<T>::create();
        for (int i = 0; i < 2; ++i) fill(*static_cast<cfgList<T>*>(list)->append());
    }

    template <class T>
    void fill(T& record) {
        kvt::cfg::Form<T>::fields(*this, record);
    }
    // Preferred over the template for a node. Through the Form, number() would put 255 into the
    // protocol code; the setters choose TCP/IP instead and fill its detail.
    void fill(cfgNode& node) {
        // The setters take pointers, which carry no array width, so the lengths are written out
        // here and have to follow the widths of the node's fields.
        node.setTCPIPInfo(repeat(255).c_str(), repeat(15).c_str(), m_pattern.empty() ? 0 : 65535);
        node.setName(repeat(8).c_str());
        node.setComment(repeat(30).c_str());
        node.setRemInstName(repeat(8).c_str());
        node.setWkstnName(repeat(21).c_str());
        node.setPlatform(uint16_t{m_pattern.empty() ? uint16_t(0) : uint16_t(65535)});
        node.setNodeType(m_pattern.empty() ? '\0' : m_pattern[0]);
        node.ldap = m_pattern.empty() ? 0 : 255;
    }

private:
    // Appends whole patterns until the length is reached, then cuts: "~x" at length 3 grows to
    // "~x~x" and gives "~x~". An empty pattern skips the loop, which would otherwise not end.
    std::string repeat(size_t length) const {
        std::string out;
        while (!m_pattern.empty() && out.size() < length) out += m_pattern;
        return out.substr(0, length);
    }
    std::string m_pattern;
};

const char* const kPatterns[] = {"", "~x", "w"};

template <class T>
std::string textOf(const T& record) {
    // toString appends to what its argument holds, so the text starts out new for each record.
    cfgString text;
    EXPECT_EQ(record.toString(text), 0);
    return std::string(text.text(), text.length());
}

// A record filled with the pattern reads back from its text, to its end,
// as a record of the same text.
template <class T>
void roundTrips(const char* pattern) {
    // Compares texts instead of records: the second text has to equal the first, and the reader
    // has to stop just behind the last separator.
    T original;
    Filler(pattern).fill(original);
    const std::string text = textOf(original);
    T read;
    const char* stop = read.toObject(text.c_str());
    ASSERT_EQ(stop, text.c_str() + text.size()) << typeid(T).name() << " \"" << pattern << "\"";
    EXPECT_EQ(textOf(read), text) << typeid(T).name() << " \"" << pattern << "\"";
}

// The fold runs the classes in turn. A failed ASSERT leaves just the roundTrips it is in, so the
// classes after it are still tried.
template <class... T>
void allRoundTrip(const char* pattern) {
    (roundTrips<T>(pattern), ...);
}

// The classes are named by hand, so a new one is covered once it is added to this list.
TEST(CfgTextForm, EveryClassRoundTripsEmptyWithTildesAndAtItsWidest) {
    for (const char* pattern : kPatterns)
        allRoundTrip<cfgODBC, cfgDsnName, cfgDsn, cfgCliDsn, cfgDB, cfgNode, cfgNodeName, cfgDCS, cfgDcsName, cfgReg,
                     cfgDBCCFG, cfgDBMCFG, cfgDBMinfo, cfgDBCinfo, cfgbTCPIP, cfgbNETBIOS, cfgbIPXSPX, cfgbNPIPE,
                     cfgbAPPC, cfgProfile, cfgProfiled, cfgAPPCData, cfgNETBData, cfgSysInst, cfgInst, cfgINIparam,
                     cfgCLItest, cfgCLPtest, cfgbODBC, cfgbADO, cfgbOLEDB>(pattern);
}

TEST(CfgTextForm, ANodeTravelsWithTheDetailOfEachProtocol) {
    // Reads into a new node, so that the protocol and its detail can come from the text alone. The
    // ASSERT ends this lambda, not the test.
    const auto check = [](cfgNode& node) {
        const std::string text = textOf(node);
        cfgNode read;
        ASSERT_NE(read.toObject(text.c_str()), nullptr) << int(node.protocol);
        EXPECT_EQ(read.protocol, node.protocol);
        EXPECT_EQ(textOf(read), text) << int(node.protocol);
    };
    // One node goes through all the protocols, so each setter also has to replace the protocol set
    // before it.
    cfgNode node;
    node.setName("N");
    check(node);  // no protocol
    node.setLUInfo("L1", "P1", "M1");
    check(node);
    node.setNETBIOSInfo(3, "NB");
    check(node);
    node.setAPPNInfo("NET", "PLU", "LLU", "TP", "MODE", 2, "LAN", "CHG");
    check(node);
    node.setTCPIPInfo("host", "svc", 1);
    check(node);
    node.setCPICInfo("SYM", 2);
    check(node);
    node.setIPXSPXInfo("FS", "OBJ");
    check(node);
    node.setLOCALInfo("INST");
    check(node);
    node.setNPIPEInfo("INST", "COMP");
    check(node);
    // Pins the order of the arguments: the instance comes first and the computer second, while the
    // text carries the computer name first.
    ASSERT_STREQ(node.npipe->computerName, "COMP");
}

TEST(CfgTextForm, RecordsChainFromWhereTheLastStopped) {
    cfgDCS first, second;
    first.setName("ONE");
    second.setName("TWO");
    second.setParm("a~b");
    // The tail "rest" has no separator and belongs to no record; the second read has to stop in
    // front of it.
    const std::string text = textOf(first) + textOf(second) + "rest";
    cfgDCS a, b;
    const char* stop = a.toObject(text.c_str());
    ASSERT_NE(stop, nullptr);
    // The position the first read returned is the start of the second, with no mark between the
    // records.
    stop = b.toObject(stop);
    ASSERT_NE(stop, nullptr);
    EXPECT_STREQ(stop, "rest");
    EXPECT_STREQ(a.name, "ONE");
    EXPECT_STREQ(b.parm, "a~b");
}

TEST(CfgTextForm, ATextCutShortOrMalformedLeavesTheRecordUntouched) {
    cfgNode node;
    node.setName("NODE1");
    node.setTCPIPInfo("hosta", "50000", 0);
    const std::string text = textOf(node);
    cfgNode target;
    target.setName("KEEP");
    const std::string before = textOf(target);
    // Each proper prefix has to fail, even the one that lacks a single byte: a field counts only
    // with its separator, and the last byte is the last field's separator.
    for (size_t length = 0; length < text.size(); ++length) {
        // The end is passed because the prefix has no NUL of its own. At length 0 both pointers
        // are equal and the first search for a separator finds nothing.
        EXPECT_EQ(target.toObject(text.data(), text.data() + length), nullptr) << length;
        EXPECT_EQ(textOf(target), before) << length;
    }
    const std::string sep(1, CFG_FIELD_SEPARATOR);
    // Each text breaks one rule of the reader. 256 overflows the protocol's uint8_t, "3x" leaves a
    // character behind the digits, and the explicit length 3 keeps the NUL inside its string.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a name wider than its field", "NODE12345" + sep},
        {"a number out of range", "N" + sep + "C" + sep + "256" + sep},
        {"a number with text", "N" + sep + "C" + sep + "3x" + sep},
        {"an empty number", "N" + sep + "C" + sep + sep},
        {"a node type of two characters", "N" + sep + "C" + sep + "153" + sep + "I" + sep + "S" + sep + "0" + sep + "UU" +
                                              sep + "0" + sep},
        {"a NUL in a field", std::string("N\0X", 3) + sep},
    };
    for (const auto& c : cases) {
        // Without the end, the reader would take the length up to the first NUL and the case with
        // a NUL in a field would test a shorter text.
        EXPECT_EQ(target.toObject(c.text.data(), c.text.data() + c.text.size()), nullptr) << c.what;
        EXPECT_EQ(textOf(target), before) << c.what;
    }
    // A list's count larger than the text could hold allocates nothing.
    const std::string huge = "4000000000" + sep + "x" + sep;
    const char* rest = "untouched";
    // 4000000000 still fits the uint32_t count, so number() accepts it; the list is refused
    // because just 2 bytes follow the count.
    EXPECT_EQ(cfgToObjectList(62, huge.c_str(), &rest), nullptr);
    EXPECT_STREQ(rest, "untouched");
    cfgCliDsn source;
    // The count of 3 passes the bound, as 4 bytes follow it. The first element takes K and V, the
    // second finds the text at its end, and the partly read list is released.
    const std::string listed = "S" + sep + "2" + sep + "3" + sep + "K" + sep + "V" + sep;
    EXPECT_EQ(source.toObject(listed.c_str()), nullptr);
    EXPECT_EQ(source.params->count, 0);
}

TEST(CfgTextForm, AValueHoldingTheSeparatorIsRefused) {
    cfgReg variable;
    variable.setName("KVTCOMM");
    // The byte \x01 has to be CFG_FIELD_SEPARATOR for this test to mean anything.
    variable.setValue("TCPIP\x01NETBIOS");
    cfgString text("kept");
    EXPECT_EQ(variable.toString(text), CFG_RC_TEXT_NOT_CARRIED);
    // The writer works on a copy of the text and assigns it at the end, so a refusal leaves "kept"
    // as it was.
    EXPECT_STREQ(text.text(), "kept");
    cfgList<cfgReg>* list = cfgList<cfgReg>::create();
    list->append(variable);
    // A list task's argument is the address of the list pointer, not the list.
    EXPECT_EQ(cfgToString(67, &list, text), CFG_RC_TEXT_NOT_CARRIED);
    EXPECT_STREQ(text.text(), "kept");
    cfgList<cfgReg>::release(list);
    // toString appends to what the text holds.
    variable.setValue("TCPIP");
    ASSERT_EQ(variable.toString(text), 0);
    // rfind from position 0 finds "kept" only at the very start, so this asks whether the text
    // begins with it.
    EXPECT_EQ(std::string(text.text()).rfind("kept", 0), 0u);
}

// A task's list as its text; task 50 carries it in its record.
template <class T>
int toText(int task, cfgList<T>* list, cfgString& text) {
    if (task != 50) return cfgToString(task, &list, text);
    // The cast is there because this line is compiled for every T, though only cfgDB lists come
    // with task 50.
    cfgLocalDbDirRecord record{"D:", reinterpret_cast<cfgList<cfgDB>*>(list)};
    return cfgToString(task, &record, text);
}

// A list of the task's class read back from its text, to its end.
template <class T>
void listRoundTrips(int task, const char* pattern) {
    cfgList<T>* list = nullptr;
    // Starts from a null pointer and leaves a list of two filled elements, which this function has
    // to release.
    Filler(pattern).template list<T>(list);
    cfgString text;
    ASSERT_EQ(toText(task, list, text), 0) << task;
    const char* rest = nullptr;
    auto* read = static_cast<cfgList<T>*>(cfgToObjectList(task, text.text(), &rest));
    ASSERT_NE(read, nullptr) << task << " \"" << pattern << "\"";
    // The rest has to be the text's end, which shows that the count and the fields read match
    // those written.
    EXPECT_EQ(rest, text.text() + text.length()) << task;
    EXPECT_EQ(read->count, 2) << task;
    cfgString again;
    // The list read goes back through toText, so for task 50 it is wrapped in a record again.
    ASSERT_EQ(toText(task, read, again), 0);
    EXPECT_STREQ(again.text(), text.text()) << task;
    cfgList<T>::release(list);
    cfgList<T>::release(read);
}

TEST(CfgTextForm, EveryListTaskRoundTrips) {
    for (const char* pattern : kPatterns) {
        // The tasks in one braces group share an element class; the class has to agree with
        // onListTask, since the result is cast to it.
        for (int task : {2, 50}) listRoundTrips<cfgDB>(task, pattern);
        listRoundTrips<cfgInst>(3, pattern);
        for (int task : {14, 152, 153}) listRoundTrips<cfgDBMCFG>(task, pattern);
        for (int task : {25, 62}) listRoundTrips<cfgNode>(task, pattern);
        for (int task : {41, 46, 111}) listRoundTrips<cfgString>(task, pattern);
        for (int task : {67, 68}) listRoundTrips<cfgReg>(task, pattern);
        listRoundTrips<cfgDCS>(90, pattern);
        listRoundTrips<cfgCLItest>(94, pattern);
        for (int task : {115, 116}) listRoundTrips<cfgODBC>(task, pattern);
        listRoundTrips<cfgCLPtest>(130, pattern);
        listRoundTrips<cfgbODBC>(131, pattern);
        listRoundTrips<cfgbADO>(132, pattern);
        listRoundTrips<cfgbOLEDB>(133, pattern);
        for (int task : {203, 205, 206, 209}) listRoundTrips<cfgDBCCFG>(task, pattern);
        for (int task : {217, 218}) listRoundTrips<cfgCliDsn>(task, pattern);
    }
    // A null list is the empty list; a task without a list is refused.
    cfgList<cfgDB>* none = nullptr;
    cfgString text;
    ASSERT_EQ(cfgToString(2, &none, text), 0);
    EXPECT_EQ(std::string(text.text()), std::string("0") + CFG_FIELD_SEPARATOR);
    // Task 4 has no list, so the text keeps its "0" and separator. That is a valid empty list, and
    // the null below therefore comes from the task.
    EXPECT_EQ(cfgToString(4, &none, text), SQLE_RC_PARAMETER_NOT_VALID);
    const char* rest = nullptr;
    EXPECT_EQ(cfgToObjectList(4, text.text(), &rest), nullptr);
}

TEST(CfgTextFormCorpus, EveryInputKeepsTheReadersProperties) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/cfgtextforms")) {
        const TextFormCheck result = checkTextFormInput(input.data.data(), input.data.size());
        // An empty failure means that no property was broken, whether the input was accepted or
        // refused.
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    // An empty corpus would pass the loop unnoticed. These two counts demand inputs of both kinds.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
