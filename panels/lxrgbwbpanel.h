// White balance by red, green and blue gains, optionally with the global and
// manual mode buttons; its controls come with their own change.
#ifndef KELVRIX_LXRGBWBPANEL_H
#define KELVRIX_LXRGBWBPANEL_H

#include "panels/lxwbpanel.h"

class LxRGBWBPanel : public LxWBPanel {
    Q_OBJECT
public:
    LxRGBWBPanel(QWidget* parent, bool withModes);
    bool withModes() const { return m_withModes; }

private:
    bool m_withModes;
};

#endif
