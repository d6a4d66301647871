// The button row that closes the program's own dialogs.
#ifndef KELVRIX_DIALOGBUTTONS_H
#define KELVRIX_DIALOGBUTTONS_H

#include <functional>

class QDialog;
class QHBoxLayout;

// A stretch, Cancel, then OK; both act when released. Cancel rejects the
// dialog; OK runs onOk, or accepts the dialog when none is given. The
// buttons are named "cancelBtn" and "okBtn".
QHBoxLayout* cancelOkRow(QDialog* dialog, const std::function<void()>& onOk = {});

#endif
