// The IP address control: four fields of 0 to 255 that behave as one control.
#pragma once

#include "platform/windef.h"

#include <QString>
#include <QWidget>

#include <array>

class QLineEdit;

namespace platform::ui {

class IpAddressControl : public QWidget {
    Q_OBJECT

public:
    explicit IpAddressControl(QWidget* parent);

    int address(DWORD& packed) const;  // count of non-blank fields; blank fields read 0
    bool isBlank() const;
    void setAddress(DWORD packed);
    void clear();
    void setText(const QString& dotted);  // fills what parses, leaves the rest blank
    QString text() const;
    QLineEdit* field(int index) const { return m_fields[std::size_t(index)]; }
    void enterField(int index, bool atEnd = false);
    // What a screen reader reads as the control's value: empty while all four fields are, else
    // the dotted address that IPM_GETADDRESS gives.
    QString spokenText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int indexOf(const QObject* field) const;
    std::array<QLineEdit*, 4> m_fields{};
};

}  // namespace platform::ui
