// The key sequences of the shared table on the system's own dialog manager: the table's
// outcomes are what Wine's dialog manager does, which our Qt face must match.
#include "tests/support/ui/win32/win32_support.h"
#include "tests/ui/test_dialog.h"
#include "tests/ui/test_key_sequences.h"

#include <gtest/gtest.h>

namespace {

class Win32KeySequence : public ::testing::TestWithParam<qntest::KeySequence> {};

TEST_P(Win32KeySequence, EndsWhereTheTableSays)
{
    const qntest::KeySequence& sequence = GetParam();
    const qntest::KeySequenceTable& table = qntest::testDialogKeySequences();
    qntest::RecordingPresenter boxes;
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    qntest::pump();
    if (sequence.start)
        qntest::focusByDialogManager(dlg, sequence.start);
    dlg.commands.clear();
    for (qntest::Key key : sequence.keys)
        qntest::pressKey(key);
    const qntest::KeyOutcome outcome = qntest::keyOutcome(dlg, table);
    EXPECT_EQ(outcome.result, sequence.result);
    EXPECT_EQ(outcome.focused, sequence.focused);
    EXPECT_EQ(outcome.checked, sequence.checked);
    EXPECT_EQ(outcome.enabled, sequence.enabled);
    if (table.recordsCommands) {
        EXPECT_EQ(dlg.commands, sequence.commands);
    }
    dlg.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(TestDialog, Win32KeySequence,
                         ::testing::ValuesIn(qntest::testDialogKeySequences().sequences.begin(),
                                             qntest::testDialogKeySequences().sequences.end()),
                         [](const auto& test) { return qntest::keySequenceTestName(test.param); });

}  // namespace
