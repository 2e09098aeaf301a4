// The shared key sequences on Nembrin's dialog and the system's own dialog manager: the table's
// outcomes are what Wine's dialog manager does, which our Qt face must match.
#include "adapter_list/adapter_list_dlg.h"

#include "tests/adapter_list/nembrin_key_sequences.h"
#include "tests/support/ui/win32/win32_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class NembrinKeySequence : public ::testing::TestWithParam<qntest::KeySequence> {};

TEST_P(NembrinKeySequence, EndsWhereTheTableSays)
{
    const qntest::KeySequence& sequence = GetParam();
    const qntest::KeySequenceTable& table = qntest::nembrinKeySequences();
    qntest::RecordingPresenter boxes;
    CWinApp app;
    CAdapterListDlg dlg;
    const std::optional<qntest::KeyOutcome> outcome = qntest::playOnMainDialog(app, dlg, table, sequence);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result, sequence.result);
    EXPECT_EQ(outcome->focused, sequence.focused);
    EXPECT_EQ(outcome->checked, sequence.checked);
    EXPECT_EQ(outcome->enabled, sequence.enabled);
}

INSTANTIATE_TEST_SUITE_P(Nembrin, NembrinKeySequence,
                         ::testing::ValuesIn(qntest::nembrinKeySequences().sequences.begin(),
                                             qntest::nembrinKeySequences().sequences.end()),
                         [](const auto& test) { return qntest::keySequenceTestName(test.param); });

}  // namespace
