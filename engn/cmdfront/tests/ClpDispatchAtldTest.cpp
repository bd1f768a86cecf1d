// Dispatch in the parse-only mode: the parse is all; no handler runs and
// nothing is shown, whatever the statement.
#include "ClpParseRig.h"

namespace {

class ClpDispatchAtld : public clptest::ClpParseTest {};

TEST_F(ClpDispatchAtld, NoHandlerRunsAndNothingIsShown) {
    const clptest::Parsed refused = clause("CATALOG APPCLU NODE");
    EXPECT_EQ(refused.ca.sqlcode, 0);
    EXPECT_EQ(clp_cmd_id(), CLP_CMD_CATALOG_APPCLU_NODE);  // not yet replaced by the refusal
    const clptest::Parsed failed = clause("COMMAND 1 ERROR -1390");
    EXPECT_EQ(failed.rc, 0);
    EXPECT_EQ(failed.ca.sqlcode, -1390);
    EXPECT_EQ(clp_exit_flags.load(), 0u);
    EXPECT_EQ(parse("HELP backup").ca.sqlcode, 0);
    EXPECT_EQ(clptest::screen(), "");
}

}  // namespace
