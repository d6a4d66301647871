// The options dialog: save rules, language, result-table columns, default
// shape pens and stored calibrations, one page each, chosen by a column of
// page buttons. It keeps no settings of its own: the owner loads the pages
// before each run and takes them back when the dialog was accepted.
#ifndef KELVRIX_LXSETDLG_H
#define KELVRIX_LXSETDLG_H

#include "base/records.h"

#include <QDialog>

class LxCalibManagerPanel;
class LxLangPanel;
class LxOptionPanel;
class LxSavePanel;
class LxShapeSetPanel;
class MainSettings;
class QButtonGroup;
class QTabWidget;

class LxSetDlg : public QDialog {
    Q_OBJECT
public:
    explicit LxSetDlg(QWidget* parent = nullptr);

    void setParams(SSParam param);

    // Hands the settings to every page.
    void loadPages(const MainSettings& settings);
    // Takes every page's values back into the settings.
    void takePages(MainSettings& settings) const;

    LxSavePanel* savePanel() const { return m_savePanel; }
    LxLangPanel* langPanel() const { return m_langPanel; }
    LxOptionPanel* optionPanel() const { return m_optionPanel; }
    LxShapeSetPanel* shapePanel() const { return m_shapePanel; }
    LxCalibManagerPanel* calibPanel() const { return m_calibPanel; }

public slots:
    // Shows page id (0 save, 1 language, 2 columns, 3 shapes, 4 calibrations).
    void onButtonClicked(int id);

private:
    void initPanel();

    QButtonGroup* m_btnGroup = nullptr;
    QTabWidget* m_stack = nullptr;
    LxSavePanel* m_savePanel = nullptr;
    LxLangPanel* m_langPanel = nullptr;
    LxOptionPanel* m_optionPanel = nullptr;
    LxShapeSetPanel* m_shapePanel = nullptr;
    LxCalibManagerPanel* m_calibPanel = nullptr;
};

#endif
