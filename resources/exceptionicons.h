// The two 16 x 13 icons of the numbered exception view, as XPM images: ZDEFINED
// (a slot that holds a template: a filled sheet) and ZUNDEFINED (an empty slot:
// a dotted outline).
#pragma once

namespace qib {

inline const char* const kZDefinedXpm[] = {
    "16 13 3 1",
    "  c None",
    ". c #1F4E9A",
    "+ c #8FB4E8",
    "  ..........    ",
    "  .++++++++..   ",
    "  .+......+.+.  ",
    "  .++++++++.... ",
    "  .+........+.  ",
    "  .++++++++++.  ",
    "  .+........+.  ",
    "  .++++++++++.  ",
    "  .+........+.  ",
    "  .++++++++++.  ",
    "  .+......+++.  ",
    "  .++++++++++.  ",
    "  ............  ",
};

inline const char* const kZUndefinedXpm[] = {
    "16 13 2 1",
    "  c None",
    ". c #9A9A9A",
    "  . . . . . .   ",
    "                ",
    "  .           . ",
    "                ",
    "  .           . ",
    "                ",
    "  .           . ",
    "                ",
    "  .           . ",
    "                ",
    "  .           . ",
    "                ",
    "  . . . . . . . ",
};

}  // namespace qib
