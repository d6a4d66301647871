// The capture panel of cameras that can be triggered. For now it shows the
// buttons and resolution boxes of every capture panel; its exposure and
// trigger controls come with their own change.
#ifndef KELVRIX_LXTRIGGERPANEL_H
#define KELVRIX_LXTRIGGERPANEL_H

#include "panels/lxcapturepanel.h"

class LxTriggerPanel : public LxCapturePanel {
    Q_OBJECT
public:
    explicit LxTriggerPanel(QWidget* parent = nullptr);
};

#endif
