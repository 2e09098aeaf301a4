// The shared key sequences on Quistral's dialog and the system's own dialog manager: the table's
// outcomes are what Wine's dialog manager does, which our Qt face must match.
#include "remote_lookup/remote_lookup_dlg.h"

#include "tests/remote_lookup/quistral_key_sequences.h"
#include "tests/support/net/fake_resolver.h"
#include "tests/support/ui/win32/win32_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class QuistralKeySequence : public ::testing::TestWithParam<qntest::KeySequence> {};

TEST_P(QuistralKeySequence, EndsWhereTheTableSays)
{
    const qntest::KeySequence& sequence = GetParam();
    const qntest::KeySequenceTable& table = qntest::quistralKeySequences();
    // Nothing reaches the system: no name is typed, and the resolver answers from a table.
    qntest::RecordingPresenter boxes;
    qntest::FakeResolver resolver;
    CWinApp app;
    CRemoteLookupDlg dlg;
    const std::optional<qntest::KeyOutcome> outcome = qntest::playOnMainDialog(app, dlg, table, sequence);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result, sequence.result);
    EXPECT_EQ(outcome->focused, sequence.focused);
    EXPECT_EQ(outcome->checked, sequence.checked);
    EXPECT_EQ(outcome->enabled, sequence.enabled);
}

INSTANTIATE_TEST_SUITE_P(Quistral, QuistralKeySequence,
                         ::testing::ValuesIn(qntest::quistralKeySequences().sequences.begin(),
                                             qntest::quistralKeySequences().sequences.end()),
                         [](const auto& test) { return qntest::keySequenceTestName(test.param); });

}  // namespace
