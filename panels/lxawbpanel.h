// Automatic white balance with a temperature slider; its controls come with
// their own change.
#ifndef KELVRIX_LXAWBPANEL_H
#define KELVRIX_LXAWBPANEL_H

#include "panels/lxwbpanel.h"

class LxAWBPanel : public LxWBPanel {
    Q_OBJECT
public:
    explicit LxAWBPanel(QWidget* parent = nullptr);
};

#endif
