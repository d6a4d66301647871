// The radio-button panels report and accept a small code per button; these
// map between the code and the buttons listed in code order.
#ifndef KELVRIX_RADIOCODES_H
#define KELVRIX_RADIOCODES_H

#include <initializer_list>

class QAbstractButton;

// The code of the checked button, or -1 when none is checked.
int checkedCode(std::initializer_list<const QAbstractButton*> byCode);

// Sets the button of the code to on and every other button to not on; false
// for a code without a button, which changes nothing.
bool setCheckedCode(std::initializer_list<QAbstractButton*> byCode, int code, bool on);

#endif
