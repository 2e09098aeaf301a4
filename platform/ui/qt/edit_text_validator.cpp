// Pasted or dropped text is cut at a NUL, so that the edit shows what its text reads as.
#include "platform/ui/qt/edit_text_validator.h"

namespace platform::ui {

QValidator::State EditTextValidator::validate(QString& input, int& pos) const
{
    for (qsizetype nul = input.indexOf(QChar(0)); nul >= 0; nul = input.indexOf(QChar(0), nul)) {
        if (nul < pos) {
            input.remove(nul, pos - nul);
            pos = int(nul);
        } else {
            input.truncate(nul);
        }
    }
    return Acceptable;
}

}  // namespace platform::ui
