// The floor of the start-up benchmark: a bare Qt dialog with the controls of one of our main
// dialogs, placed absolutely, shown modally and closed with Escape.
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

// Depending on its one argument, the program fills a fixed-size dialog with one of two sets of
// stock widgets, runs it modally and exits with 0 however it was closed. Both builders put their
// widgets in through place, which makes the dialog the parent and therefore the owner, so nothing
// is deleted by hand. It returns the widget with its own type, which lets a caller chain a setter
// that QWidget lacks. The builders run before exec, so the dialog is complete when first shown.
template <typename W>
W* place(QDialog& dialog, W* widget, int x, int y, int w, int h)
{
    widget->setParent(&dialog);
    widget->setGeometry(x, y, w, h);
    return widget;
}

void buildLookup(QDialog& d)
{
    d.setWindowTitle(QStringLiteral("Floor Quistral"));
    d.setFixedSize(387, 305);
    place(d, new QLabel(QStringLiteral("Note: \n     -Remote machine must be ON.\n     -ARP must NOT be disabled.")),
          10, 11, 286, 66)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Created before the controls that lie inside its frame: siblings stack in order of creation,
    // so a later group box would cover them.
    place(d, new QGroupBox(QStringLiteral("Find by")), 10, 84, 286, 102);
    // The two radio buttons exclude each other because they share the dialog as parent; the group
    // box is only drawn around them and does not own them.
    auto* byName = place(d, new QRadioButton(QStringLiteral("Host Name:")), 28, 110, 80, 16);
    byName->setChecked(true);
    place(d, new QLineEdit, 115, 107, 150, 24);
    place(d, new QRadioButton(QStringLiteral("IP:")), 28, 148, 38, 16);
    // Four octet fields, as an address control has them.
    auto* ip = place(d, new QFrame, 115, 145, 150, 24);
    ip->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The layout takes over the frame, and addWidget makes the frame the parent of each field and
    // dot, so these do not go through place.
    auto* row = new QHBoxLayout(ip);
    row->setContentsMargins(2, 0, 2, 0);
    for (int i = 0; i < 4; ++i) {
        auto* field = new QLineEdit;
        field->setFrame(false);
        field->setMaxLength(3);
        row->addWidget(field);
        // Dots go only between fields: four fields and three dots, seven widgets in the row.
        if (i < 3)
            row->addWidget(new QLabel(QStringLiteral(".")));
    }
    // Disabling the frame disables the four fields inside it too, in keeping with the host name
    // being the checked choice.
    ip->setEnabled(false);
    auto* find = place(d, new QPushButton(QStringLiteral("Find Now!")), 301, 162, 75, 23);
    find->setDefault(true);
    place(d, new QGroupBox(QStringLiteral("Result")), 10, 192, 286, 102);
    const char* labels[] = {"Founded MAC:", "Host:", "IP:"};
    // Rows are 27 pixels apart: labels at y 213, 240 and 267, fields at 206, 233 and 260. The
    // 7-pixel offset roughly centres a 13-pixel label on its 24-pixel field.
    for (int i = 0; i < 3; ++i) {
        place(d, new QLabel(QString::fromLatin1(labels[i])), 28, 213 + 27 * i, 72, 13);
        place(d, new QLineEdit, 106, 206 + 27 * i, 181, 24)->setReadOnly(true);
    }
    auto* exit = place(d, new QPushButton(QStringLiteral("Exit")), 301, 271, 75, 23);
    QObject::connect(exit, &QPushButton::clicked, &d, &QDialog::reject);
}

void buildList(QDialog& d)
{
    d.setWindowTitle(QStringLiteral("Floor Nembrin"));
    d.setFixedSize(336, 327);
    auto* ok = place(d, new QPushButton(QStringLiteral("Ok")), 249, 60, 75, 23);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    auto* cancel = place(d, new QPushButton(QStringLiteral("Cancel")), 249, 86, 75, 23);
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    place(d, new QLabel(QStringLiteral("MAC addresses of NIC(s) of this machine are:")), 10, 58, 224, 13);
    auto* note = place(d, new QLabel(QStringLiteral("Noe:This app will find up to 16 NIC cards.")), 10, 11, 315, 39);
    note->setAlignment(Qt::AlignCenter);
    note->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* list = place(d, new QListWidget, 10, 83, 225, 232);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Pads the index to two hexadecimal digits, so the rows end in 00, 01 and 02.
    for (int i = 0; i < 3; ++i)
        list->addItem(QStringLiteral("02 - 00 - 5e - 10 - 00 - %1").arg(i, 2, 16, QLatin1Char('0')));
    ok->setFocus();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "lookup") != 0 && std::strcmp(argv[1], "list") != 0)) {
        std::fprintf(stderr, "usage: %s lookup|list\n", argv[0]);
        return 2;
    }
    // Read before QApplication is constructed, because that may remove arguments it recognises
    // from argv.
    const bool lookup = std::strcmp(argv[1], "lookup") == 0;
    QApplication app(argc, argv);
    // Declared after app so that it is destroyed first; widgets must not outlive the QApplication.
    QDialog dialog;
    if (lookup)
        buildLookup(dialog);
    else
        buildList(dialog);
    dialog.exec();
    return 0;
}
