// The shared key sequences on Nembrin's dialog and our dialog manager: each ends where the
// system's dialog manager ends.
#include "adapter_list/adapter_list_dlg.h"

#include "tests/adapter_list/nembrin_key_sequences.h"
#include "tests/support/net/fake_iphlpapi.h"
#include "tests/support/ui/key_player.h"
#include "tests/support/ui/ui_support.h"

#include <QTest>

#include <optional>

// Plays every row of the shared key table on a new dialog and compares the result and the focused
// control. A row carries only its index, which the test uses to fetch the sequence from the table
// again.
class tst_AdapterListKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qntest::pinFontAndLocale(); }
    void cleanup() { QN_VERIFY_NO_LEFTOVER_WINDOWS(); }

    void endsWhereTheSystemEnds_data() { qntest::addKeySequenceRows(qntest::nembrinKeySequences()); }

    void endsWhereTheSystemEnds()
    {
        QFETCH(int, index);
        const qntest::KeySequenceTable& table = qntest::nembrinKeySequences();
        const qntest::KeySequence& sequence = table.sequences[std::size_t(index)];
        // The presenter and the fake module are declared before the dialog, so they outlive it.
        // One adapter is fewer than the 17 that bring up a message, so the keys meet no box.
        qntest::RecordingPresenter boxes;
        qntest::FakeIpHelper module;
        module.adapters = {qntest::FakeIpHelper::adapter({0x02, 0x4E, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00})};
        CWinApp app;
        CAdapterListDlg dlg;
        const std::optional<qntest::KeyOutcome> outcome = qntest::playOnMainDialog(app, dlg, table, sequence);
        QVERIFY(outcome);
        QCOMPARE(outcome->result, sequence.result);
        QCOMPARE(outcome->focused, sequence.focused);
    }
};

QTEST_MAIN(tst_AdapterListKeys)
#include "adapter_list_keys_test.moc"
