// The log of the picture readers and their decoder ("kelvrix.picture").
#ifndef KELVRIX_PICTURELOG_H
#define KELVRIX_PICTURELOG_H

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPicture)

#endif
