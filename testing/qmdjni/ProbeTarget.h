// Test support: the native object behind the probe class QmdjniProbe, whose
// natives run every kind of the Java binding (ProbeNatives.h). It has one
// member of each shape that the library's natives call, and counts the
// calls that reach it, so that a test sees whether a native called its
// member and with what. Its objects, its collection's entries and the
// records and stamps that its natives make live in a handle table of their
// own (probePeers), apart from the library's.
#pragma once

#include <memory>
#include <vector>

#include "TimeStamp.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "arguments.h"
#include "peers.h"
#include "results.h"

class ProbeCollection;

class ProbeTarget {
public:
    ProbeTarget();
    ProbeTarget(const ProbeTarget&) = delete;
    ProbeTarget& operator=(const ProbeTarget&) = delete;
    // Retires its handle, as the metadata library's objects do through the
    // lifetime observer.
    ~ProbeTarget();

    // The number of objects alive, and of member calls on any of them.
    static int live();
    static long allCalls();

    // How often a member of this object ran (a field: reading it counts nothing).
    int calls = 0;

    // Arguments in (kind R), each kept as it arrived.
    ZQRC setText(const ZQSTRING& value);
    ZQRC setNumber(int value);
    ZQRC setFlag(int value);
    ZQRC setLong(long value);
    ZQRC setUnsigned(unsigned long value);
    ZQRC link(ProbeTarget* other);
    ZQRC linkOrNull(ProbeTarget* other);
    int sameText(const ProbeTarget& other);
    ZQRC takeAll(ZQLIST<ProbeTarget*>* probes);
    ZQRC takeTexts(const ZQLIST<ZQSTRING>& values);
    ZQRC takeStamps(ZQLIST<TimeStamp>* stamps);
    ZQRC setBytes(qmdjni::ByteSpan value);
    ZQRC setDate(int year, int month, int day, int hours, int minutes, int seconds);
    ZQRC makeItems(int entries, int failAt);

    // Outcomes: code as the result; a throw of each kind that a member may throw.
    enum Throw { ThrowRecord = 0, ThrowBadAlloc = 1, ThrowOther = 2, ThrowSuccess = 3, ThrowInt = 4 };
    ZQRC outcome(int code);
    ZQRC throwing(int what);
    int throwingValue(int what, ZQRC& rc);
    // Writes number into rc's code and the calls before this one into its secondary code.
    void report(ZQRC& rc);

    // Out-parameters (element 0 of an array): the number, or the text; the
    // result has the code given, so that a failure writes them too.
    ZQRC outInt(int code, int& out);
    ZQRC outLong(int code, long& out);
    ZQRC answer(int code, int& flag);
    ZQRC outText(int code, ZQSTRING& out);

    // Results.
    ZQSTRING getText();
    long getSigned();
    unsigned long getUnsigned();
    int isFlagSet();
    int getNumber();
    ProbeTarget* getLinked();
    TimeStamp getStamp();
    ProbeCollection* getItems();
    ZQLIST<ZQSTRING> getTexts();
    qmdjni::ByteView getBytes();

    // The process's probe: made at the first call; null while
    // singletonGone is set, and the call throws 3142 while singletonThrows is.
    static ProbeTarget* getInstance();
    static bool singletonGone;
    static bool singletonThrows;

    // What arrived.
    ZQSTRING text;
    long number = 0;
    unsigned long unsignedNumber = 0;
    ProbeTarget* linked = nullptr;
    std::vector<ProbeTarget*> taken;
    ZQLIST<ZQSTRING> takenTexts;
    std::vector<unsigned long> takenStamps;
    std::unique_ptr<std::vector<unsigned char>> bytes;  // null: none set
    TimeStamp stamp{0};

private:
    void count();

    std::unique_ptr<ProbeCollection> items_;
};

// A collection as the kind V walks one: entries from getFirstBase through
// getNextBase, owned by it; the walk fails at entry failAt (its ZQRC set,
// null returned), as a relation collection fails when it cannot load.
class ProbeCollection {
public:
    ProbeCollection(int count, int failAt);
    ProbeTarget* getFirstBase(ZQRC& rc);
    ProbeTarget* getNextBase(ZQRC& rc);

private:
    ProbeTarget* at(std::size_t i, ZQRC& rc);

    std::vector<std::unique_ptr<ProbeTarget>> entries_;
    std::size_t next_ = 0;
    int failAt_;
};

// The probe's handle table: no lifetime observer (the probe's objects retire
// themselves), never destroyed.
jni::HandleTable& probePeers();

inline constexpr jni::Tag kProbeTargetTag{"ProbeTarget"};

template <>
struct jni::TagOf<ProbeTarget> {
    static constexpr const Tag& tag = kProbeTargetTag;
};
template <>
struct qmdjni::JavaClassOf<ProbeTarget> {
    static constexpr const char* name = "QmdjniProbe";
};
