// Reads of what the runs of steps left behind, for the run tokens of
// program instances: the edition, statistics and log tables that the
// set-up program creates beside the control tables, and the steps that
// feed a step. Each read runs on a statement of its own, with every value
// bound, and is released on every path. Nothing read or bound is traced.
#pragma once

#include <sql.h>

#include <deque>
#include <memory>
#include <vector>

#include "DIRId.h"
#include "TimeStamp.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "textbinding.h"

namespace runhistory {

// One read-only query: the caller names tables through table(), prepares
// the text, binds its values in marker order and reads the first row's
// single column, or every row's id. The first failure stays in the query
// and is answered by every later call.
class Query {
public:
    Query();
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // "prefix.name" through the dialect's identifier check.
    ZQSTRING table(const char* name);
    // Prepares text followed by the dialect's read-only clause.
    Query& prepare(const ZQSTRING& text);
    Query& id(const DIRId& value);
    Query& number(long value);
    Query& text(const ZQSTRING& value);
    // The first row's column; found: a row came. value is set only when the
    // column is not NULL.
    ZQRC first(long long& value, bool& found);
    ZQRC first(TimeStamp& value, bool& found);
    ZQRC first(ZQSTRING& value, std::size_t characters, bool& found);
    // The id column of every row, in the order the rows come.
    ZQRC ids(std::vector<DIRId>& out);

private:
    // Binds the column, fetches one row; found as above.
    template <class Bind>
    ZQRC fetchFirst(Bind&& bind, SQLLEN& indicator, bool& found, bool& delivered);

    struct State;
    std::unique_ptr<State> s_;
};

// " order by column desc" with the rows whose column is NULL last on every
// back end (they are no newer than any stamp).
ZQSTRING newestFirst(const char* column);

// The step's newest edition in state 4 by schedule time; 3768 when it has none.
long currentEdition(const DIRId& stepId, ZQRC& rc);
// The steps other than the step that write a table it reads (relation
// BV_TO_Output_DR or BV_TO_UDPManagedDR to a table of its BV_TO_Input_DR),
// in id order.
ZQRC feedingSteps(const DIRId& stepId, std::vector<DIRId>& ids);
// errorrc2 and errorsystemmsg of the newest log row of the step's name and
// the edition; 3768 when there is none.
long logReturnCode(const ZQSTRING& stepName, long edition, ZQRC& rc);
ZQSTRING logSystemMessage(const ZQSTRING& stepName, long edition, ZQRC& rc);

}  // namespace runhistory
