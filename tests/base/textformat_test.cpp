// Filling language texts: well-formed texts give what printf gives, hostile
// texts never reach printf and keep what is not theirs to fill.
#include "base/textformat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <vector>

namespace {

// One table row: the format text, the arguments handed to formatText, and the exact text it must
// give back.
struct FormatCase {
    const char* format;
    std::vector<TextArg> args;
    const char* expected;
};

// Lets gtest name a failing row by its format text rather than printing the struct's raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << '"' << c.format << '"';
}

// formatText takes a braced list, so the vector is spread by its size; five or more arguments pass
// exactly the first five, which covers the longest row here.
QString fill(const QString& format, const std::vector<TextArg>& args)
{
    switch (args.size()) {
    case 0: return formatText(format, {});
    case 1: return formatText(format, {args[0]});
    case 2: return formatText(format, {args[0], args[1]});
    case 3: return formatText(format, {args[0], args[1], args[2]});
    case 4: return formatText(format, {args[0], args[1], args[2], args[3]});
    default: return formatText(format, {args[0], args[1], args[2], args[3], args[4]});
    }
}

class FormatTextCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTextCases, Fills)
{
    const FormatCase& c = GetParam();
    // Comparing std::string values makes a failure print both texts, and streaming the format
    // tells the rows apart.
    EXPECT_EQ(fill(QString::fromUtf8(c.format), c.args).toStdString(), std::string(c.expected)) << c.format;
}

const QString kA = QStringLiteral("A");
const QString kB = QStringLiteral("B");

INSTANTIATE_TEST_SUITE_P(
    WellFormed, FormatTextCases,
    ::testing::Values(
        FormatCase{"%d bits", {8}, "8 bits"},
        FormatCase{"%i/%u", {-3, -1}, "-3/4294967295"},
        FormatCase{"%s and %s", {kA, kB}, "A and B"},
        FormatCase{"%d x %d of %d x %d", {640, 480, 2592, 1944}, "640 x 480 of 2592 x 1944"},
        FormatCase{"[%5d|%-5d|%05d|%+d|% d]", {42, 42, 42, 42, 42}, "[   42|42   |00042|+42| 42]"},
        FormatCase{"%.0f%%", {149.6}, "150%"},
        FormatCase{"%8.3f|%-8.1e|%g", {3.14159, 12345.678, 0.0001}, "   3.142|1.2e+04 |0.0001"},
        FormatCase{"%g", {100000000.0}, "1e+08"},
        FormatCase{"%#.3g", {1.0}, "1.00"},
        FormatCase{"[%5s|%-5s|%.2s]", {kA, kB, QStringLiteral("xyz")}, "[    A|B    |xy]"},
        FormatCase{"%s", {QStringLiteral("äö 10×")}, "äö 10×"},
        FormatCase{"100%%", {}, "100%"},
        FormatCase{"no conversions", {kA}, "no conversions"}));

// Each conversion whose argument is missing, has the wrong type, or uses a form not handled stays
// as written, while matching ones still fill: "%d then %s" with one string gives "%d then A",
// since the string goes to %s.
INSTANTIATE_TEST_SUITE_P(
    Hostile, FormatTextCases,
    ::testing::Values(
        FormatCase{"%s%s%s%n", {kA, kB}, "AB%s%n"},
        FormatCase{"%d", {kA}, "%d"},
        FormatCase{"%d then %s", {kA}, "%d then A"},
        FormatCase{"%s", {5}, "%s"},
        FormatCase{"%f", {5}, "%f"},
        FormatCase{"%x %p %c %ld %lf %*d %E", {5}, "%x %p %c %ld %lf %*d %E"},
        FormatCase{"%1$s", {kA}, "%1$s"},
        FormatCase{"%99999999d|%.100000f", {1, 1.0}, "%99999999d|%.100000f"},
        FormatCase{"100%", {1}, "100%"},
        FormatCase{"%", {}, "%"},
        FormatCase{"50%-off %d", {3}, "50%-off 3"}));

TEST(FormatText, LongResultsHaveNoFixedLimit)
{
    const QString name(300, QLatin1Char('n'));
    const QString filled = formatText(QStringLiteral("%s / %s"), {name, name});
    // The two names and " / " give 300 + 3 + 300 = 603 characters.
    EXPECT_EQ(filled.size(), 603);
    // A width of 1000 pads the single digit 7 to 1000 characters.
    EXPECT_EQ(formatText(QStringLiteral("%1000d"), {7}).size(), 1000);
}

TEST(FormatText, NumbersIgnoreTheUserLocale)
{
    // Under a German numeric locale printf would write 2.5 with a comma; without that locale the
    // test is skipped.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(formatText(QStringLiteral("%.1f"), {2.5}), QStringLiteral("2.5"));
    // Restores the C numeric locale so the tests that follow format numbers as before.
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
