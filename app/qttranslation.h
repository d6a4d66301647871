// Qt's own texts (file dialogs, message-box buttons) in the program's
// language, from the translations installed with Qt.
#ifndef KELVRIX_QTTRANSLATION_H
#define KELVRIX_QTTRANSLATION_H

#include <QString>

// Replaces the Qt translation this function installed before with the one of
// the language, read from the folder Qt's translations are installed in.
// Without a translation for the language (English, or one Qt lacks) Qt's
// texts stay English; the result says whether one was installed.
bool installQtTranslation(const QString& language);

#endif
