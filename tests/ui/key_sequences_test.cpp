// The shared key sequences on our dialog manager: each must end where the system's ends.
#include "tests/support/ui/key_player.h"
#include "tests/support/ui/ui_support.h"
#include "tests/ui/test_dialog.h"
#include "tests/ui/test_key_sequences.h"

#include <QTest>

// Plays every row of the shared key sequence table against a fresh CTestDlg. A row holds an index
// into the table, by which the test looks up the sequence, places the starting focus, presses the
// keys and compares the dialog's final state with the recorded one.
class TestKeySequences : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qntest::pinFontAndLocale(); }
    void cleanup() { QN_VERIFY_NO_LEFTOVER_WINDOWS(); }

    void endsWhereTheSystemEnds_data() { qntest::addKeySequenceRows(qntest::testDialogKeySequences()); }

    void endsWhereTheSystemEnds()
    {
        QFETCH(int, index);
        const qntest::KeySequenceTable& table = qntest::testDialogKeySequences();
        const qntest::KeySequence& sequence = table.sequences[std::size_t(index)];
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        if (sequence.start)
            dlg.GetDlgItem(sequence.start)->SetFocus();
        // Cleared after the focus is set and before the first key, so that commands from creating
        // the dialog or moving the focus don't count towards the sequence.
        dlg.commands.clear();
        for (qntest::Key key : sequence.keys)
            qntest::pressKey(dlg, key);
        const qntest::KeyOutcome outcome = qntest::keyOutcome(dlg, table);
        QCOMPARE(outcome.result, sequence.result);
        QCOMPARE(outcome.focused, sequence.focused);
        QCOMPARE(outcome.checked, sequence.checked);
        QCOMPARE(outcome.enabled, sequence.enabled);
        if (table.recordsCommands)
            QCOMPARE(dlg.commands, sequence.commands);
    }
};

QTEST_MAIN(TestKeySequences)
#include "key_sequences_test.moc"
