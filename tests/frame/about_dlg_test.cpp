// The About box of each program: its template as built, how it opens and what it shows.
#include "frame/about_dlg.h"

#include "platform/ui/qt/qt_window.h"
#include "platform/ui/qt/static_control.h"
#include "res/common/frame_resource.h"
#include "tests/support/ui/ui_support.h"
#include "tests/support/ui/when_shown.h"

#include <QPushButton>
#include <QtTest>

namespace {

// Both tables use the same identifier, so the module selected at the time decides which program's
// text is found.
const StringResource kQuistralStrings[] = {{IDS_ABOUTBOX, "&About Quistral..."}};
const StringResource kNembrinStrings[] = {{IDS_ABOUTBOX, "&About Nembrin..."}};
const DialogTemplate* const kQuistralDialogs[] = {&kQuistralAboutBox};
const DialogTemplate* const kNembrinDialogs[] = {&kNembrinAboutBox};
const IconResource* const kIcons[] = {&kMainFrameIcon};

const ResourceModule kQuistral = {"quistral", kQuistralDialogs, kQuistralStrings, kIcons, nullptr};
const ResourceModule kNembrin = {"nembrin", kNembrinDialogs, kNembrinStrings, kIcons, nullptr};

}  // namespace

// Sits outside the unnamed namespace so that other translation units can link to it. The last test
// selects no module and still expects "About Quistral", so it depends on this choice.
const ResourceModule& AfxProgramResources()
{
    return kQuistral;
}

// Qt Test runs the private slots: initTestCase once, cleanup after each test and data row, and the
// _data slot to supply rows. programs() is no slot, so it is not run as a test.
class tst_AboutDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void showsProgramAndLicence_data();
    void showsProgramAndLicence();
    void withoutMainWindowRunsCentredOnScreen();

private:
    static void programs();
};

void tst_AboutDlg::initTestCase()
{
    // Fixes the locale, so that results do not depend on the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_AboutDlg::cleanup()
{
    // Runs even when a check ended the test early, so one row's module cannot leak into the next
    // test.
    AfxSetResourceHandle(nullptr);
    QN_VERIFY_NO_LEFTOVER_WINDOWS();
}

void tst_AboutDlg::programs()
{
    // The column names and types must match the QFETCH lines in the test that reads them.
    QTest::addColumn<const ResourceModule*>("module");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("versionLine");
    QTest::addRow("Quistral") << &kQuistral << "About Quistral" << "Quistral Version 1.0";
    QTest::addRow("Nembrin") << &kNembrin << "About Nembrin" << "Nembrin Version 1.0";
}

void tst_AboutDlg::showsProgramAndLicence_data()
{
    programs();
}

void tst_AboutDlg::showsProgramAndLicence()
{
    QFETCH(const ResourceModule*, module);
    QFETCH(QString, caption);
    QFETCH(QString, versionLine);
    // Has to come before the dialog is created, so that it is built from this row's module.
    AfxSetResourceHandle(module);

    CAboutDlg dlg;
    QVERIFY(dlg.Create());
    QWidget* box = qntest::widgetOf(dlg);
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), caption);

    // The three statics carry no identifier of their own; template order tells them apart.
    const QStringList texts = qntest::controlTexts(box, IDC_STATIC);
    // Guards the indexing below. texts[0] belongs to the icon static and is left unchecked.
    QCOMPARE(texts.size(), 3);
    QCOMPARE(texts[1], versionLine);
    QCOMPARE(texts[2], QString("Licensed under the MIT License."));
    const QList<platform::ui::StaticControl*> statics =
        box->findChildren<platform::ui::StaticControl*>(QString::number(IDC_STATIC), Qt::FindDirectChildrenOnly);
    QCOMPARE(statics.size(), 3);
    QVERIFY(statics[0]->icon() != nullptr);
    QCOMPARE(statics[0]->icon(), AfxLoadIcon(IDR_MAINFRAME));
    QCOMPARE(statics[1]->icon(), HICON(nullptr));

    auto* ok = box->findChild<QPushButton*>(QString::number(IDOK));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QString("OK"));
    QVERIFY(ok->isDefault());
    QCOMPARE(box->focusWidget(), static_cast<QWidget*>(ok));
    // The QString copy keeps caption itself unchanged; "About Quistral" becomes "about-quistral".
    QVERIFY(!qntest::saveScreenshot(dlg, QString(caption).replace(' ', '-').toLower()).isEmpty());

    // The key goes to the box, not to the button, so this also proves that Return reaches the
    // default button.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(dlg.ModalResult(), IDOK);
    // Create opened the box without a modal loop, so the test destroys it itself, before cleanup
    // looks for leftover windows.
    dlg.DestroyWindow();
}

void tst_AboutDlg::withoutMainWindowRunsCentredOnScreen()
{
    QRect boxRect;
    // Must be set up before DoModal, which blocks until the box closes. The geometry is taken in
    // the callback, while the box is still shown, and Escape then ends the loop with IDCANCEL.
    qntest::WhenShown watch("About Quistral", [&](QWidget* box) {
        boxRect = box->frameGeometry();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    CAboutDlg dlg;
    QCOMPARE(dlg.DoModal(), INT_PTR(IDCANCEL));
    QVERIFY(watch.fired());
    QVERIFY(!watch.forced());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(qntest::centredOver(boxRect, screen), qPrintable(qntest::describe(boxRect, screen)));
}

// The class is declared in a .cpp file, so its moc output has to be included here as well.
QTEST_MAIN(tst_AboutDlg)
#include "about_dlg_test.moc"
