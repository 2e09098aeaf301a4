// The radio button: a class of its own, so that it is announced as a radio button although its
// group is the template's and not Qt's exclusive group.
#pragma once

#include <QRadioButton>

namespace platform::ui {

class RadioControl : public QRadioButton {
    Q_OBJECT

public:
    using QRadioButton::QRadioButton;
};

}  // namespace platform::ui
