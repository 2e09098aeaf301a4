// The group box: an etched frame whose top line runs through the middle of its title, as the
// platform draws it, in place of a style's title row above the frame.
#pragma once

#include <QGroupBox>

namespace platform::ui {

class GroupBoxControl : public QGroupBox {
public:
    explicit GroupBoxControl(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace platform::ui
