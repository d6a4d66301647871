// Fills a language text that carries printf-style conversions. Language texts
// are outside input, so they never reach the printf family as a format: only
// conversions that match the kind of the next expected value are filled.
#ifndef KELVRIX_TEXTFORMAT_H
#define KELVRIX_TEXTFORMAT_H

#include <QString>

#include <initializer_list>

// One value for a conversion: text for %s, an integer for %d, %i and %u, a
// double for %f, %e and %g.
class TextArg {
public:
    enum Kind { Text, Integer, Real };

    TextArg(const QString& text) : m_kind(Text), m_text(text) {}
    TextArg(int value) : m_kind(Integer), m_int(value) {}
    TextArg(double value) : m_kind(Real), m_real(value) {}

    Kind kind() const { return m_kind; }
    const QString& text() const { return m_text; }
    int integer() const { return m_int; }
    double real() const { return m_real; }

private:
    Kind m_kind;
    QString m_text;
    int m_int = 0;
    double m_real = 0;
};

// Walks the text and fills, in order, each conversion whose kind matches the
// next unused value, honouring its flags, width and precision as printf does;
// "%%" becomes "%". Every other percent sequence, a conversion of the wrong
// kind and every conversion after the values run out stay as they are.
QString formatText(const QString& format, std::initializer_list<TextArg> args);

#endif
