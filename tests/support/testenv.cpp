#include "testenv.h"

#include <QCoreApplication>

namespace testenv {

QString binDir()
{
    return QCoreApplication::applicationDirPath();
}

}  // namespace testenv
