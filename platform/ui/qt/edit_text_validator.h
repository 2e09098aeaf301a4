// An edit's text ends at the first NUL, as a C string does: what is put in past one is dropped.
#pragma once

#include <QValidator>

namespace platform::ui {

class EditTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    // What was just put in before the cursor is cut at its first NUL; a NUL after the cursor
    // ends the text there. Text without one is taken as it is.
    State validate(QString& input, int& pos) const override;
};

}  // namespace platform::ui
