// Scripted key sequences that both faces' dialog tests play, each with the state it must end in:
// the same table, so that our dialog manager ends where the system's does.
#pragma once

#include "platform/windef.h"

#include <span>
#include <vector>

namespace qntest {

enum class Key { Tab, ShiftTab, Left, Right, Up, Down, Enter, Escape, Space };

struct KeySequence {
    const char* name;
    int start;               // the control the dialog manager gives the focus first; 0: the dialog's own first focus
    std::vector<Key> keys;
    int focused;             // the control with the focus at the end
    int checked;             // the checked radio button of the table's group at the end; 0 for none
    int enabled;             // the table's input that is enabled at the end; 0 where none is watched
    int result;              // the dialog's end code, -1 while it is still open
    std::vector<int> commands = {};  // the button clicks that reached the dialog, where the table records them
};

// The radio group and the inputs that a table watches.
struct KeySequenceTable {
    std::span<const int> radios;
    std::span<const int> inputs;
    std::span<const KeySequence> sequences;
    bool recordsCommands = false;
};

}  // namespace qntest

#include <string>

namespace qntest {

// The sequence's name as a test name: letters and digits only, each word capitalised.
inline std::string keySequenceTestName(const KeySequence& sequence)
{
    std::string out;
    bool upper = true;
    for (const char* p = sequence.name; *p; ++p) {
        const char c = *p;
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) {
            upper = true;
            continue;
        }
        out += upper && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        upper = false;
    }
    return out;
}

}  // namespace qntest
