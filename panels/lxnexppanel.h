// The exposure panel with automatic exposure, target, exposure time and gain;
// its controls come with their own change.
#ifndef KELVRIX_LXNEXPPANEL_H
#define KELVRIX_LXNEXPPANEL_H

#include "panels/lxexppanel.h"

class LxNExpPanel : public LxExpPanel {
    Q_OBJECT
public:
    explicit LxNExpPanel(QWidget* parent = nullptr);
};

#endif
