// A text table in which every id given reads as "[id]", so that tests see
// which id a helper looked up without depending on the English texts.
#ifndef KELVRIX_TESTS_IDTEXTS_H
#define KELVRIX_TESTS_IDTEXTS_H

#include "base/maploader.h"

#include <initializer_list>

class IdTexts {
public:
    IdTexts() = default;
    explicit IdTexts(std::initializer_list<const char*> ids) { add(ids); }
    void add(std::initializer_list<const char*> ids)
    {
        for (const char* id : ids)
            m_texts.insert(QString::fromLatin1(id), QStringLiteral("[%1]").arg(QLatin1String(id)), false);
    }
    static QString of(const char* id) { return QStringLiteral("[%1]").arg(QLatin1String(id)); }
    MapLoader& table() { return m_texts; }

private:
    MapLoader m_texts;
};

#endif
