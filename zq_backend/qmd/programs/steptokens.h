// The step's own token substitution as the program tokens' substitution
// calls it: after the program tokens, the step replaces its date, time and
// edition tokens in the text, and the statement token takes the step's
// SELECT statement with those tokens replaced. One place stands between
// the program instances and the step's substitution, so that the step's
// full substitution (BusinessView::tokenize and getTokenizedSelectStmt)
// replaces these two bodies when it arrives.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

class BusinessView;
class TimeStamp;

namespace steptokens {

// text with the step's tokens replaced for the run stamp and edition; the
// quotes of quoted values stay. Never traces the text.
ZQSTRING tokenize(BusinessView& step, const TimeStamp& tokenTS, long edition, const ZQSTRING& text,
                  ZQRC& rc);
// The step's stored SELECT statement, tokenized so.
ZQSTRING selectStatement(BusinessView& step, const TimeStamp& tokenTS, long edition, ZQRC& rc);

}  // namespace steptokens
