// The notification steps that a step cascades to: on success only, on
// failure only, on both.
#include <algorithm>
#include <string>
#include <vector>

#include "steptesting.h"

using namespace steptest;

namespace {

class StepNotificationLists : public StepDatabase {
protected:
    static std::vector<std::string> walk(BusinessView& bv, ZQRC rc, ZQRC& end) {
        std::vector<std::string> names;
        for (; rc == 0; rc = bv.listNext()) names.push_back(text(bv.getName()));
        end = rc;
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(StepNotificationLists, EachKindOfCascadeToNotificationStepsOnly) {
    auto parent = step("P");
    auto onSuccess = step("N-success");
    auto onFailure = step("N-failure");
    auto onBoth = step("N-both");
    auto plain = step("plain");
    for (auto* n : {onSuccess.get(), onFailure.get(), onBoth.get()}) notifying(*n);
    relate("BV_POSTCASCADE_TO_BV", idOf(*parent), idOf(*onSuccess));
    relate("BV_POSTCAS_TO_BVFAIL", idOf(*parent), idOf(*onFailure));
    relate("BV_POSTCASCADE_TO_BV", idOf(*parent), idOf(*onBoth));
    relate("BV_POSTCAS_TO_BVFAIL", idOf(*parent), idOf(*onBoth));
    // A cascaded step that is no notification step is in no list.
    relate("BV_POSTCASCADE_TO_BV", idOf(*parent), idOf(*plain));
    relate("BV_POSTCAS_TO_BVFAIL", idOf(*parent), idOf(*plain));

    BusinessView bv;
    ZQRC end;
    EXPECT_EQ(walk(bv, bv.listFirstNotificationBVSuccess(parent.get()), end),
              (std::vector<std::string>{"N-success"}));
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(walk(bv, bv.listFirstNotificationBVFail(parent.get()), end),
              (std::vector<std::string>{"N-failure"}));
    EXPECT_EQ(walk(bv, bv.listFirstNotificationBVUnconditional(parent.get()), end),
              (std::vector<std::string>{"N-both"}));

    const ZQRC none = bv.listFirstNotificationBVFail(plain.get());
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstNotificationBVFail");
    const ZQRC null = bv.listFirstNotificationBVSuccess(nullptr);
    EXPECT_EQ(null, qmd::kNullObject);
    EXPECT_EQ(text(null.token(1)), "listFirstNotificationBVSuccess");
}

}  // namespace
