// The step's own token substitution as the program instances need it: for
// now the edition token "&cur_edtn", which the run of a program reads.
#include "steptokens.h"

#include "BusinessView.h"

namespace steptokens {

namespace {

constexpr std::u16string_view kEditionToken = u"&cur_edtn";

}  // namespace

ZQSTRING tokenize(BusinessView&, const TimeStamp&, long edition, const ZQSTRING& text, ZQRC& rc) {
    rc = ZQRC();
    const std::u16string value = ZQSTRING::number(edition);
    std::u16string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(kEditionToken); at != std::u16string::npos;
         at = text.find(kEditionToken, from)) {
        out.append(text, from, at - from).append(value);
        from = at + kEditionToken.size();
    }
    out.append(text, from);
    return ZQSTRING(std::move(out));
}

ZQSTRING selectStatement(BusinessView& step, const TimeStamp& tokenTS, long edition, ZQRC& rc) {
    const ZQSTRING statement = step.getLongText("BVselect", rc);
    if (rc != 0) return ZQSTRING();
    return tokenize(step, tokenTS, edition, statement, rc);
}

}  // namespace steptokens
