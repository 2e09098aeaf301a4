// The dialog-test helpers themselves: the leftover-window check and where screenshots go.
#include "tests/support/ui/ui_support.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// Checks the leftover-window helper on plain Qt widgets and saveScreenshot on a small dialog with
// one button. The tables lead from the module through its dialog list to the template and its
// control, and AfxProgramResources hands out that module. The folder variable is cleared around
// the tests, and cleanup fails a test that leaves a window behind.
constexpr UINT kSupportDialog = 700;
const DialogControl kControls[] = {
    {IDOK, WC_BUTTON, "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 10, 10, 50, 14},
};
const DialogTemplate kDialog = {kSupportDialog, LANG_EN_US, DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 40,
                                "Support", {"MS Sans Serif", 8, 0, 0, 1}, kControls};
const DialogTemplate* const kDialogs[] = {&kDialog};
const ResourceModule kModule = {"support", kDialogs, {}, {}, nullptr};

}  // namespace

const ResourceModule& AfxProgramResources()
{
    return kModule;
}

class tst_UiSupport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qntest::pinFontAndLocale(); }
    // saveScreenshot reads the variable on each call, so a value inherited from the environment
    // would redirect the test that expects a temporary folder.
    void init() { qunsetenv("QN_SCREENSHOT_DIR"); }
    void cleanup()
    {
        // Comes before the window check, which returns from cleanup when it fails.
        qunsetenv("QN_SCREENSHOT_DIR");
        QN_VERIFY_NO_LEFTOVER_WINDOWS();
    }

    void leftoverCheckSeesHiddenAndVisibleWindows()
    {
        // Held by unique_ptr because a failing check returns early, and the windows must still be
        // deleted then.
        auto hidden = std::make_unique<QWidget>();
        hidden->setObjectName("never shown");
        auto shown = std::make_unique<QWidget>();
        shown->setObjectName("shown");
        shown->show();
        const QStringList left = qntest::leftoverTopLevels();
        QCOMPARE(left.size(), 2);
        QVERIFY2(left.contains("never shown"), qPrintable(left.join(", ")));
        QVERIFY2(left.contains("shown (visible)"), qPrintable(left.join(", ")));
        // The check hides what it finds, so the window is off the screen although it still exists.
        QVERIFY2(!shown->isVisible(), "a leftover stays on the screen for the next test");

        // Hiding was not enough: a hidden window still counts until it is deleted.
        hidden.reset();
        shown.reset();
        QVERIFY(qntest::leftoverTopLevels().isEmpty());
        // A window whose deletion is only pending is gone by the time the check looks.
        (new QWidget)->deleteLater();
        QVERIFY(qntest::leftoverTopLevels().isEmpty());
    }

    void screenshotsGoToTheNamedFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // None of these three levels exists yet, so saveScreenshot has to create the whole path.
        const QString folder = dir.filePath("made/for/shots");
        qputenv("QN_SCREENSHOT_DIR", folder.toLocal8Bit());
        CDialog dlg(kSupportDialog);
        QVERIFY(dlg.Create());
        // Characters a path would read become '-'.
        const QString path = qntest::saveScreenshot(dlg, "row 1: a/b");
        // The colon and the space after it each become a dash, hence the double one.
        QCOMPARE(path, QDir(folder).filePath("row-1--a-b.png"));
        QVERIFY(!QImage(path).isNull());
        dlg.DestroyWindow();
    }

    void screenshotsWithoutAFolderGoToAFolderOfTheirOwn()
    {
        CDialog dlg(kSupportDialog);
        QVERIFY(dlg.Create());
        const QString first = qntest::saveScreenshot(dlg, "first");
        const QString second = qntest::saveScreenshot(dlg, "second");
        QVERIFY(!first.isEmpty());
        const QFileInfo folder(QFileInfo(first).path());
        // Both pictures must share one folder, as it is made once per process.
        QCOMPARE(QFileInfo(second).path(), folder.filePath());
        // A folder of its own under the temporary folder, never the temporary folder itself.
        QCOMPARE(QDir::cleanPath(folder.path()), QDir::cleanPath(QDir::tempPath()));
        QVERIFY(folder.fileName().startsWith("qn-screenshots-"));
        // An empty set: neither the group nor others may read or write there.
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(!QImage(first).isNull());
        dlg.DestroyWindow();
    }

    void noWindowNoScreenshot()
    {
        // A CWnd without a window has no widget to grab.
        QVERIFY(qntest::saveScreenshot(CWnd(), "none").isEmpty());
    }
};

QTEST_MAIN(tst_UiSupport)
#include "ui_support_test.moc"
