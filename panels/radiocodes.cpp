#include "radiocodes.h"

#include <QAbstractButton>

int checkedCode(std::initializer_list<const QAbstractButton*> byCode)
{
    int code = 0;
    for (const QAbstractButton* button : byCode) {
        if (button->isChecked())
            return code;
        ++code;
    }
    return -1;
}

bool setCheckedCode(std::initializer_list<QAbstractButton*> byCode, int code, bool on)
{
    if (code < 0 || code >= static_cast<int>(byCode.size()))
        return false;
    // The chosen button first: exclusive siblings refuse to uncheck the
    // checked one, so checking it is what clears the others.
    byCode.begin()[code]->setChecked(on);
    int i = 0;
    for (QAbstractButton* button : byCode) {
        if (i++ != code)
            button->setChecked(!on);
    }
    return true;
}
