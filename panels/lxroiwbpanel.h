// White balance by red, green and blue gains with the global automatic,
// manual and region modes; its controls come with their own change.
#ifndef KELVRIX_LXROIWBPANEL_H
#define KELVRIX_LXROIWBPANEL_H

#include "panels/lxwbpanel.h"

class LxROIWBPanel : public LxWBPanel {
    Q_OBJECT
public:
    explicit LxROIWBPanel(QWidget* parent = nullptr);
};

#endif
