// Folding of full-width characters typed into number fields.
#ifndef KELVRIX_CHARFOLD_H
#define KELVRIX_CHARFOLD_H

#include <QString>

// U+3000 becomes a space and U+FF01..U+FF5E become U+0021..U+007E; every other
// character stays, so that "１２．５" reads as "12.5".
QString singleByteCharSet(const QString& text);

#endif
