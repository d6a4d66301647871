// The measurement tool bar: the tools, the scale bar, calibration, the
// layer/burn switch, the CSV export and the unit and magnification lists. It
// only offers choices and reports them; the main window acts on them and
// drives the bar's state.
#ifndef KELVRIX_LXMEASUREBAR_H
#define KELVRIX_LXMEASUREBAR_H

#include "base/records.h"
#include "measuretools/lxaction.h"

#include <QList>
#include <QToolBar>

class QActionGroup;
class QComboBox;

class LxMeasureBar : public QToolBar {
    Q_OBJECT
public:
    // Starts disabled, with select checked, layer mode on, unit pixel and
    // magnification "NA".
    explicit LxMeasureBar(QWidget* parent = nullptr);

    // Tools, scale bar, calibrate and both lists (not export, delete-all or
    // layer mode).
    void enableBtn(bool on);
    // Export, delete-all and layer mode.
    void setEnable(bool on);
    // Checks the select tool without reporting a choice.
    void setSelectMode();
    // Both clamp the index into the list.
    void setMagnifyIndex(const int& index);
    void setUnitIndex(const int& index);
    // "NA" and the calibrations' names; the chosen entry stays when it
    // still exists, else the last entry is chosen.
    void addCalibrations(const QList<Calibration>& calibrations);
    void resetMagnifyItem();
    // Shows the mode without reporting it.
    void setWithLayer(const bool& withLayer);
    bool withLayer() const { return m_withLayer; }

    QComboBox* unitBox() const { return m_unitBox; }
    QComboBox* magnifyBox() const { return m_magnifyBox; }
    QAction* layerAction() const { return m_layerAct; }
    QAction* exportAction() const { return m_exportAct; }
    QAction* deleteAllAction() const { return m_deleteAllAct; }
    QAction* scaleBarAction() const { return m_scaleBarAct; }
    QAction* calibrateAction() const { return m_calibrateAct; }
    QList<QAction*> toolActions() const;

signals:
    void curUnitChanged(int index);
    void curMagnifyChanged(int index);
    void clicked(eActType type);
    void scaleBarClicked();
    void deleteAllClicked();
    void saveWithLayer(bool withLayer);
    void calibrationClicked();
    void exportClicked();

public slots:
    void onActionClicked(QAction* action);
    void onLayerClicked();

private:
    void showLayerMode();

    QAction* m_scaleBarAct;
    QAction* m_deleteAllAct;
    QAction* m_layerAct;
    QAction* m_calibrateAct;
    QAction* m_exportAct;
    QActionGroup* m_toolGroup;
    QComboBox* m_unitBox;
    QComboBox* m_magnifyBox;
    bool m_withLayer = true;
};

#endif
