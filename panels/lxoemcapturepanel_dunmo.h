// The customer capture panel, built only for the customer's organisation. For
// now it shows the buttons and resolution boxes of every capture panel; its
// focus, light, timed capture and watermark come with their own change.
#ifndef KELVRIX_LXOEMCAPTUREPANEL_DUNMO_H
#define KELVRIX_LXOEMCAPTUREPANEL_DUNMO_H

#include "panels/lxcapturepanel.h"

class LxOemCapturePanel_DUNMO : public LxCapturePanel {
    Q_OBJECT
public:
    explicit LxOemCapturePanel_DUNMO(QWidget* parent = nullptr);
};

#endif
