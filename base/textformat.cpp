#include "textformat.h"

#include <cstdio>
#include <locale.h>
#include <vector>

namespace {

// Widths and precisions beyond this are no sensible text; such a sequence is
// left as it stands rather than padded to an absurd length.
constexpr int kMaxField = 1024;

struct Conversion {
    QString flags;
    int width = -1;
    int precision = -1;
    QChar letter;
    int end = 0;  // index just after the conversion letter
};

// Reads a run of digits; false when it is longer than any sensible field.
bool readNumber(const QString& s, int& i, int& number)
{
    number = 0;
    const int start = i;
    while (i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128) {
        if (i - start >= 5)
            return false;
        number = number * 10 + (s.at(i).unicode() - '0');
        ++i;
    }
    return number <= kMaxField;
}

// Parses "%[flags][width][.precision]letter" starting at the percent sign.
bool parseConversion(const QString& s, int percent, Conversion& c)
{
    int i = percent + 1;
    while (i < s.size() && QStringLiteral("-+ #0").contains(s.at(i)))
        c.flags += s.at(i++);
    if (i < s.size() && s.at(i).isDigit()) {
        if (!readNumber(s, i, c.width))
            return false;
    }
    if (i < s.size() && s.at(i) == QLatin1Char('.')) {
        ++i;
        if (!readNumber(s, i, c.precision))
            return false;
    }
    if (i >= s.size())
        return false;
    c.letter = s.at(i);
    c.end = i + 1;
    return true;
}

TextArg::Kind kindOf(QChar letter, bool& known)
{
    known = true;
    switch (letter.unicode()) {
    case 's': return TextArg::Text;
    case 'd': case 'i': case 'u': return TextArg::Integer;
    case 'f': case 'e': case 'g': return TextArg::Real;
    default: known = false; return TextArg::Text;
    }
}

// Numbers are formatted by printf itself, with a format built here from
// checked parts only, and in the C locale so that the result does not depend
// on the user's number format.
template <typename T>
QString printNumber(const Conversion& c, T value)
{
    QByteArray flags = c.flags.toLatin1();
    if (c.letter != QLatin1Char('f') && c.letter != QLatin1Char('e') && c.letter != QLatin1Char('g'))
        flags.replace('#', "");  // '#' has no meaning for integers in printf
    QByteArray spec = "%" + flags;
    if (c.width >= 0)
        spec += QByteArray::number(c.width);
    if (c.precision >= 0)
        spec += "." + QByteArray::number(c.precision);
    spec += c.letter.toLatin1();

    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(cLocale);
    const int length = std::snprintf(nullptr, 0, spec.constData(), value);
    std::vector<char> buffer(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0)
        std::snprintf(buffer.data(), buffer.size(), spec.constData(), value);
    uselocale(previous);
    return QString::fromLatin1(buffer.data());
}

QString printText(const Conversion& c, const QString& text)
{
    QString out = text;
    if (c.precision >= 0 && c.precision < out.size()) {
        int keep = c.precision;
        // Never leave half of a surrogate pair behind.
        if (keep > 0 && out.at(keep - 1).isHighSurrogate())
            --keep;
        out.truncate(keep);
    }
    if (c.width > out.size()) {
        const QString pad(c.width - out.size(), QLatin1Char(' '));
        out = c.flags.contains(QLatin1Char('-')) ? out + pad : pad + out;
    }
    return out;
}

}  // namespace

QString formatText(const QString& format, std::initializer_list<TextArg> args)
{
    QString out;
    out.reserve(format.size());
    auto next = args.begin();
    int i = 0;
    while (i < format.size()) {
        const QChar ch = format.at(i);
        if (ch != QLatin1Char('%')) {
            out += ch;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }
        Conversion c;
        bool known = false;
        const bool parsed = parseConversion(format, i, c);
        const TextArg::Kind kind = parsed ? kindOf(c.letter, known) : TextArg::Text;
        if (!parsed || !known || next == args.end() || next->kind() != kind) {
            // Not ours to fill: the percent sign and what follows stay as text.
            out += ch;
            ++i;
            continue;
        }
        switch (kind) {
        case TextArg::Text:
            out += printText(c, next->text());
            break;
        case TextArg::Integer:
            if (c.letter == QLatin1Char('u'))
                out += printNumber(c, static_cast<unsigned>(next->integer()));
            else
                out += printNumber(c, next->integer());
            break;
        case TextArg::Real:
            out += printNumber(c, next->real());
            break;
        }
        ++next;
        i = c.end;
    }
    return out;
}
