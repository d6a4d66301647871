// The editor kind of a result-table column and of a row of the property dialog.
#ifndef KELVRIX_ITEMTYPE_H
#define KELVRIX_ITEMTYPE_H

enum eItemType : int {
    ITEM_VISIBLE = 0,
    ITEM_LOCK = 1,
    ITEM_LABEL = 2,
    ITEM_LINEWIDTH = 3,
    ITEM_LINECOLOR = 4,
    ITEM_LINESTYLE = 5,
    ITEM_STRING = 6,
    ITEM_TEXT = 7,
    ITEM_NUMBER = 8,
    ITEM_POINT = 9,
};

#endif
