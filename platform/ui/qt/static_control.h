// The static control: text drawn as the platform draws it (mnemonics, line breaks, word wrap) or an icon.
#pragma once

#include "platform/windef.h"

#include <QFrame>
#include <QString>

namespace platform::ui {

class StaticControl : public QFrame {
    Q_OBJECT

public:
    StaticControl(DWORD style, DWORD exStyle, QWidget* parent);
    void setRawText(const QString& text);
    void setIcon(HICON icon);
    HICON icon() const { return m_icon; }
    int textFlags() const;  // the QPainter::drawText flags the style gives
    bool isIcon() const;
    QString spokenText() const;  // the text as a screen reader reads it: without mnemonic marks

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DWORD m_style;
    QString m_text;
    HICON m_icon = nullptr;
};

}  // namespace platform::ui
