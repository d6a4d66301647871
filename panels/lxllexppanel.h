// The exposure panel with low-light compensation, automatic exposure,
// exposure time and gain; its controls come with their own change.
#ifndef KELVRIX_LXLLEXPPANEL_H
#define KELVRIX_LXLLEXPPANEL_H

#include "panels/lxexppanel.h"

class LxLLExpPanel : public LxExpPanel {
    Q_OBJECT
public:
    explicit LxLLExpPanel(QWidget* parent = nullptr);
};

#endif
