// The plain capture panel: snapshot and record buttons and the two resolution
// boxes; every exposure, trigger, focus, light and timed-capture operation of
// the interface is a no-op on it.
#ifndef KELVRIX_LXNCAPTUREPANEL_H
#define KELVRIX_LXNCAPTUREPANEL_H

#include "panels/lxcapturepanel.h"

class LxNCapturePanel : public LxCapturePanel {
    Q_OBJECT
public:
    explicit LxNCapturePanel(QWidget* parent = nullptr);
};

#endif
