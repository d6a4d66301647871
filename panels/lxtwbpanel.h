// White balance by colour temperature and tint with a one-push button; its
// controls come with their own change.
#ifndef KELVRIX_LXTWBPANEL_H
#define KELVRIX_LXTWBPANEL_H

#include "panels/lxwbpanel.h"

class LxTWBPanel : public LxWBPanel {
    Q_OBJECT
public:
    explicit LxTWBPanel(QWidget* parent = nullptr);
};

#endif
