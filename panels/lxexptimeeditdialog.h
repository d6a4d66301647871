// The dialog for typing an exact exposure time: one box per time unit, from
// the largest unit the maximum reaches down to milliseconds, under the allowed
// range; a time outside the range is refused with a message and the dialog
// stays open. Times are in the camera's unit: microseconds, or milliseconds
// when the millisecond flag is set.
#ifndef KELVRIX_LXEXPTIMEEDITDIALOG_H
#define KELVRIX_LXEXPTIMEEDITDIALOG_H

#include <QDialog>
#include <QString>

#include <cstdint>

class QAbstractSpinBox;
class QDoubleSpinBox;
class QSpinBox;

class LxExpTimeEditDialog : public QDialog {
public:
    LxExpTimeEditDialog(long value, long minimum, long maximum, bool msUnits, QWidget* parent);

    // The time in its exact form, from the largest unit it reaches down to
    // milliseconds: "01h00m00s00ms", "02s500.25ms", "0.05ms".
    QString getExactTime(unsigned int t) const;
    // OK: takes the entered time and accepts it when it lies in the range.
    void onAccepted();

    // The current time as given; after OK the entered time, also a refused one.
    qint64 value() const { return m_value; }

private:
    uint64_t toMicros(qint64 t) const;
    // The box of a unit, hours (0) to milliseconds (3).
    QAbstractSpinBox* unitBox(int unit) const;
    void showValue();
    void layOut();

    QString m_minText;
    QString m_maxText;
    qint64 m_value;
    qint64 m_min;
    qint64 m_max;
    bool m_msUnits;
    QSpinBox* m_hourBox = nullptr;
    QSpinBox* m_minuteBox = nullptr;
    QSpinBox* m_secondBox = nullptr;
    QDoubleSpinBox* m_msBox = nullptr;
};

#endif
