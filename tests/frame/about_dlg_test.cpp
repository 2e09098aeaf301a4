// The About box of each program: its template as built, how it opens and what it shows.
#include "frame/about_dlg.h"

#include "platform/ui/qt_window.h"
#include "platform/ui/static_control.h"
#include "res/common/frame_resource.h"
#include "tests/support/ui/ui_support.h"
#include "when_shown.h"

#include <QPushButton>
#include <QtTest>

namespace {

const StringResource kQuistralStrings[] = {{IDS_ABOUTBOX, "&About Quistral..."}};
const StringResource kNembrinStrings[] = {{IDS_ABOUTBOX, "&About Nembrin..."}};
const DialogTemplate* const kQuistralDialogs[] = {&kQuistralAboutBox};
const DialogTemplate* const kNembrinDialogs[] = {&kNembrinAboutBox};
const IconResource* const kIcons[] = {&kMainFrameIcon};

const ResourceModule kQuistral = {"quistral", kQuistralDialogs, kQuistralStrings, kIcons, nullptr};
const ResourceModule kNembrin = {"nembrin", kNembrinDialogs, kNembrinStrings, kIcons, nullptr};

}  // namespace

const ResourceModule& AfxProgramResources()
{
    return kQuistral;
}

class tst_AboutDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void showsProgramAndLicence_data();
    void showsProgramAndLicence();
    void withoutMainWindowRunsCentredOnScreen();
    void renders_data();
    void renders();

private:
    static void programs();
};

void tst_AboutDlg::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_AboutDlg::cleanup()
{
    AfxSetResourceHandle(nullptr);
    QCoreApplication::processEvents();
    const QList<QWidget*> left = frametest::visibleTopLevels();
    for (QWidget* w : left)
        w->hide();
    QVERIFY2(left.isEmpty(), "a window was left open");
}

void tst_AboutDlg::programs()
{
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
    AfxSetResourceHandle(module);

    CAboutDlg dlg;
    QVERIFY(dlg.Create());
    QWidget* box = qntest::widgetOf(dlg);
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), caption);

    // The three statics carry no identifier of their own; template order tells them apart.
    const QStringList texts = frametest::controlTexts(box, IDC_STATIC);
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

    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(dlg.ModalResult(), IDOK);
    dlg.DestroyWindow();
}

void tst_AboutDlg::withoutMainWindowRunsCentredOnScreen()
{
    QRect boxRect;
    frametest::WhenShown watch("About Quistral", [&](QWidget* box) {
        boxRect = box->frameGeometry();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    CAboutDlg dlg;
    QCOMPARE(dlg.DoModal(), INT_PTR(IDCANCEL));
    QVERIFY(watch.fired());
    QVERIFY(!watch.forced());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(frametest::centredOver(boxRect, screen), qPrintable(frametest::describe(boxRect, screen)));
}

void tst_AboutDlg::renders_data()
{
    programs();
}

void tst_AboutDlg::renders()
{
    QFETCH(const ResourceModule*, module);
    QFETCH(QString, caption);
    AfxSetResourceHandle(module);

    CAboutDlg dlg;
    QVERIFY(dlg.Create());
    const QString path = QDir(QDir::tempPath()).filePath(QString(caption).replace(' ', '_') + ".png");
    QVERIFY(qntest::renderToPng(dlg, path));
    QImage shot(path);
    QVERIFY(!shot.isNull());
    QCOMPARE(shot.size(), qntest::widgetOf(dlg)->size() * qntest::widgetOf(dlg)->devicePixelRatio());
    qInfo("About box rendered to %s", qPrintable(path));
    dlg.DestroyWindow();
}

QTEST_MAIN(tst_AboutDlg)
#include "about_dlg_test.moc"
