/*
 * Works on a copy: the ideographic space becomes a space, and U+FF10 minus 0xFEE0 gives U+0030,
 * the digit 0.
 */
#include "charfold.h"

QString singleByteCharSet(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const ushort u = c.unicode();
        if (u == 0x3000)
            c = QLatin1Char(' ');
        else if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(static_cast<ushort>(u - 0xFEE0));
    }
    return out;
}
