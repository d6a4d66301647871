// The texts the result table, its editors and the property dialog ask for,
// each reading as "[id]" so that every column header is distinct.
#ifndef KELVRIX_TESTS_RESULTTEXTS_H
#define KELVRIX_TESTS_RESULTTEXTS_H

#include "tests/base/idtexts.h"

inline IdTexts resultTexts()
{
    return IdTexts({"ids_layer0",    "ids_lock",      "ids_type",      "ids_name",      "ids_label",
                    "ids_text",      "ids_sheet2",    "ids_sheet7",    "ids_sheet8",    "ids_sheet3",
                    "ids_perimeter", "ids_sheet4",    "ids_sheet5",    "ids_angle",     "ids_sheet9",
                    "ids_width",     "ids_linewidth", "ids_linecolor", "ids_linestyle", "ids_position",
                    "ids_labelaxis", "ids_property",  "ids_basic",     "ids_appearance", "ids_ok",
                    "ids_cancel",    "ids_rect",      "ids_line"});
}

#endif
