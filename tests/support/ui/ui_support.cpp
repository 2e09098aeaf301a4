// Helpers for dialog tests.
#include "tests/support/ui/ui_support.h"

#include "platform/ui/qt/qt_window.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLocale>
#include <QTest>
#include <QPixmap>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>

namespace qntest {

RecordingPresenter::RecordingPresenter()
{
    // One presenter is installed at a time, and destruction installs null rather than an earlier
    // one, so the lifetimes of two recorders must not overlap.
    platform::ui::setMessageBoxPresenter(this);
}

RecordingPresenter::~RecordingPresenter()
{
    platform::ui::setMessageBoxPresenter(nullptr);
}

std::vector<std::string> RecordingPresenter::texts() const
{
    std::vector<std::string> result;
    for (const Box& box : boxes)
        result.push_back(box.text);
    return result;
}

int RecordingPresenter::show(const platform::ui::MessageBoxRequest& request)
{
    // Sampled now, because the owner's state matters only while the box is up. An owner without a
    // widget counts as not disabled.
    bool disabled = false;
    if (QWidget* owner = platform::ui::widgetOf(request.owner))
        disabled = !owner->window()->isEnabled();
    // Stored before onShow runs, so the callback already finds this box in the list.
    boxes.push_back({request.owner, request.caption, request.text, request.type, request.helpId, disabled});
    if (onShow)
        onShow(boxes.back());
    // Read after onShow, so the callback can still choose the answer to this very box.
    return answer;
}

RecordingPaint::RecordingPaint()
{
    platform::ui::setPaintRecorder(this);
}

RecordingPaint::~RecordingPaint()
{
    platform::ui::setPaintRecorder(nullptr);
}

void RecordingPaint::record(const platform::ui::PaintOp& op)
{
    ops.push_back(op);
}

QWidget* widgetOf(const CWnd& wnd)
{
    return platform::ui::widgetOf(wnd.m_hWnd);
}

QWidget* widgetOf(HWND hwnd)
{
    return platform::ui::widgetOf(hwnd);
}

QWidget* control(const CWnd& dlg, int id)
{
    QWidget* top = widgetOf(dlg);
    // A control's object name is its identifier in decimal. The search stops at direct children,
    // so a widget nested inside a control cannot match.
    return top ? top->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly) : nullptr;
}

int dialogUnitsToPixels(int value, int base, int unitsPerBase)
{
    // Whole pixels and remainder apart, so that halves are seen exactly.
    const std::lldiv_t parts = std::lldiv(static_cast<long long>(value) * base, unitsPerBase);
    long long pixels = parts.quot;
    // A remainder of half a unit or more moves the result away from zero. For 7 * 6 / 4 the
    // quotient is 10 and the remainder 2, giving 11; for -7 they are -10 and -2, giving -11.
    if (2 * std::llabs(parts.rem) >= unitsPerBase)
        pixels += parts.rem < 0 ? -1 : 1;
    return static_cast<int>(pixels);
}

QRect dialogRectToPixels(const QRect& units, int baseX, int baseY)
{
    // Four horizontal or eight vertical units make one base unit. Position and size are rounded
    // separately: with baseX 6, x = 1 and width = 1 each become 2 pixels, so the right edge lies
    // at 4, although 2 units alone make 3.
    return QRect(dialogUnitsToPixels(units.x(), baseX, 4), dialogUnitsToPixels(units.y(), baseY, 8),
                 dialogUnitsToPixels(units.width(), baseX, 4), dialogUnitsToPixels(units.height(), baseY, 8));
}

namespace {

// Returns an empty string when no folder can be made. The static folder is created on the first
// call that finds the variable unset or empty, and is shared by later calls.
QString screenshotFolder()
{
    const QString named = qEnvironmentVariable("QN_SCREENSHOT_DIR");
    if (!named.isEmpty())
        return QDir().mkpath(named) ? named : QString();
    // Made under the temporary folder with a name of its own (mode 0700), removed at exit.
    static QTemporaryDir own(QDir::temp().filePath(QStringLiteral("qn-screenshots-XXXXXX")));
    return own.isValid() ? own.path() : QString();
}

}  // namespace

QString saveScreenshot(const CWnd& wnd, const QString& name)
{
    QWidget* w = widgetOf(wnd);
    const QString folder = screenshotFolder();
    if (!w || folder.isEmpty())
        return {};
    // A data tag makes a fine name once it holds nothing a path would read.
    QString file = name;
    // "row 1/a" becomes "row-1-a", so a slash cannot lead into another folder. Names that differ
    // only in replaced characters share one file, and the later picture overwrites the earlier.
    for (QChar& ch : file)
        if (!ch.isLetterOrNumber() && ch != '-' && ch != '_')
            ch = '-';
    const QString path = QDir(folder).filePath(file + QStringLiteral(".png"));
    if (!w->grab().save(path, "PNG"))
        return {};
    qInfo("screenshot: %s", qPrintable(path));
    return path;
}

void pressKey(const CWnd& dlg, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* top = widgetOf(dlg);
    if (!top)
        return;
    // Without a focus widget the key goes to the dialog itself.
    QWidget* target = top->focusWidget() ? top->focusWidget() : top;
    QTest::keyClick(target, key, modifiers);
}

void typeText(const CWnd& dlg, const QString& text)
{
    QWidget* top = widgetOf(dlg);
    if (!top)
        return;
    for (QChar ch : text) {
        QWidget* target = top->focusWidget() ? top->focusWidget() : top;
        // Characters outside Latin-1 convert to 0, so the text must stay within that set.
        QTest::keyClick(target, ch.toLatin1());
    }
}

int focusedControlId(const CWnd& dlg)
{
    QWidget* top = widgetOf(dlg);
    if (!top || !top->focusWidget())
        return 0;
    // The focus may sit on an inner widget of a control, so the enclosing control is looked up
    // first. The parent check then excludes controls that belong to another window, such as a
    // nested dialog.
    HWND hwnd = platform::ui::controlContaining(top->focusWidget());
    return hwnd && hwnd->parent == dlg.m_hWnd ? hwnd->id : 0;
}

void pinFontAndLocale()
{
    // The default reaches only QLocale objects constructed afterwards, so call this before
    // building a dialog.
    QLocale::setDefault(QLocale::c());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(9);
    QApplication::setFont(font);
}

QStringList leftoverTopLevels()
{
    // Widgets given to deleteLater() normally wait for the event loop; deleting them now keeps
    // them from being reported as leftovers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                       : w->objectName();
        // Visibility has to be read before hide() below changes it. Hiding destroys nothing, so a
        // widget that stays alive is listed again by the next call.
        names << name + (w->isVisible() ? QStringLiteral(" (visible)") : QString());
        w->hide();
    }
    return names;
}

}  // namespace qntest
