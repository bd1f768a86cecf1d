// What the tests of the rights lists by subject, table and column share: a
// logged-on user in two groups, "definers" (holds the user function
// "UFBVDefinitions" and may write to the warehouse OPEN) and "writers"
// (may write to NORIGHT, without the user function), and a group "others"
// that is not the user's (holds the user function, may write to OPEN and
// CLOSED). A step's target decides whether the user may read it: OPEN yes,
// NORIGHT and CLOSED no.
#pragma once

#include <algorithm>
#include <string>

#include "listtesting.h"
#include "qmdtrace.h"

namespace steptest {

class StepRightsDatabase : public StepListDatabase {
protected:
    void SetUp() override {
        StepListDatabase::SetUp();
        definers = securityGroup("definers");
        writers = securityGroup("writers");
        others = securityGroup("others");
        open = warehouse("OPEN", "DBO", "H");
        noRight = warehouse("NORIGHT", "DBN", "H");
        closed = warehouse("CLOSED", "DBC", "H");
        sources = warehouse("SRC", "DBS", "H");
        ZQUser& u = logOn();
        member(u, *definers);
        member(u, *writers);
        mayDefine(*definers);
        mayDefine(*others);
        writesTo(*definers, *open);
        writesTo(*others, *open);
        writesTo(*writers, *noRight);
        writesTo(*others, *closed);
    }

    // A step with its target warehouse and update group (none for null).
    std::unique_ptr<BusinessView> ruled(const char* name, const InformationResource* target,
                                        const SecurityGroup* updater) {
        auto bv = step(name);
        if (target) targetOf(*bv, *target);
        if (updater) updatedBy(*bv, *updater);
        return bv;
    }

    static bool has(const Names& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // The trace lines that the call writes at trace level 4.
    template <class Call>
    static std::string traced(Call call) {
        setDebugQMD(4);
        testing::internal::CaptureStdout();
        call();
        std::string out = testing::internal::GetCapturedStdout();
        setDebugQMD(0);
        return out;
    }

    static bool endsWith(const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    static std::size_t occurrences(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    std::unique_ptr<SecurityGroup> definers, writers, others;
    std::unique_ptr<InformationResource> open, noRight, closed, sources;
};

}  // namespace steptest
