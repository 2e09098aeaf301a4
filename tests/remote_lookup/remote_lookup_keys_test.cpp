// The shared key sequences on Quistral's dialog and our dialog manager: each ends where the
// system's dialog manager ends.
#include "remote_lookup/remote_lookup_dlg.h"

#include "tests/remote_lookup/quistral_key_sequences.h"
#include "tests/support/net/fake_iphlpapi.h"
#include "tests/support/net/fake_resolver.h"
#include "tests/support/ui/key_player.h"
#include "tests/support/ui/ui_support.h"

#include <QTest>

#include <memory>
#include <optional>

class tst_RemoteLookupKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qntest::pinFontAndLocale(); }
    void cleanup() { QN_VERIFY_NO_LEFTOVER_WINDOWS(); }

    void endsWhereTheSystemEnds_data() { qntest::addKeySequenceRows(qntest::quistralKeySequences()); }

    void endsWhereTheSystemEnds()
    {
        QFETCH(int, index);
        const qntest::KeySequenceTable& table = qntest::quistralKeySequences();
        const qntest::KeySequence& sequence = table.sequences[std::size_t(index)];
        // Nothing reaches the system: no name is typed, and the seams answer from tables.
        qntest::RecordingPresenter boxes;
        qntest::FakeResolver resolver;
        qntest::FakeIpHelper module;
        CWinApp app;
        CRemoteLookupDlg dlg;
        const std::optional<qntest::KeyOutcome> outcome = qntest::playOnMainDialog(app, dlg, table, sequence);
        QVERIFY(outcome);
        QCOMPARE(outcome->result, sequence.result);
        QCOMPARE(outcome->focused, sequence.focused);
        QCOMPARE(outcome->checked, sequence.checked);
        QCOMPARE(outcome->enabled, sequence.enabled);
    }
};

QTEST_MAIN(tst_RemoteLookupKeys)
#include "remote_lookup_keys_test.moc"
