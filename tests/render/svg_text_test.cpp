// The SVG writer's text and number helpers: escaping with UTF-8 repair,
// CDATA protection, counts, byte sizes, font scaling, column flags and
// fixed-point numbers that match printf byte for byte in any locale.
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/svg_writer.h"
#include "svg_test_util.h"

namespace {

using svgtest::capture;

// UTF-8 bytes of U+FFFD, the replacement character that every disallowed or ill-formed input is
// expected to turn into.
const std::string kFFFD = "\xEF\xBF\xBD";

// Runs nr_xml_escape into a memory sink and returns what it wrote, or "<lost>" when the sink gives
// back no buffer.
std::string escaped(const char *text) {
    return capture([&](nr_out &out) { nr_xml_escape(out, text); });
}

// Same as escaped, but for nr_cdata_escape, the text written inside a CDATA section.
std::string cdata(const char *text) {
    return capture([&](nr_out &out) { nr_cdata_escape(out, text); });
}

struct EscapeCase {
    const char *input;
    std::string expected;
};

// The five XML specials become entities. Tab, LF, CR, DEL, C1 controls and well-formed multi-byte
// characters up to U+10FFFF pass unchanged. A null input writes nothing.
TEST(SvgEscape, SpecialsAndWellFormedTextPassAsSpecified) {
    const EscapeCase cases[] = {
        {"a<b & 'c'", "a&lt;b &amp; &apos;c&apos;"},
        {"\"x\">y", "&quot;x&quot;&gt;y"},
        {"", ""},
        {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
        {"del\x7f", "del\x7f"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E"},
        {"\xC2\x80\xC2\x9F", "\xC2\x80\xC2\x9F"},                   // C1 controls are XML chars
        {"\xEF\xBF\xBD\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},  // U+FFFD, U+10FFFF
        {"\xEE\x80\x80\xED\x9F\xBF", "\xEE\x80\x80\xED\x9F\xBF"},  // U+E000, U+D7FF
    };
    for (const EscapeCase &c : cases) EXPECT_EQ(escaped(c.input), c.expected) << c.input;
    EXPECT_EQ(escaped(nullptr), "");
}

// C0 controls other than tab, LF and CR, and U+FFFE and U+FFFF, are not XML characters, so each
// becomes U+FFFD. Ill-formed UTF-8 gets one U+FFFD per maximal subpart. For example, E2 82 is a
// valid start of a three-byte form that "x" cuts off, giving one replacement. After E0 the byte 80
// is no valid continuation, so E0 80 AF gives three.
TEST(SvgEscape, DisallowedCharactersBecomeReplacementCharacters) {
    const std::string R = kFFFD;
    const EscapeCase cases[] = {
        {"a\x01z", "a" + R + "z"},
        {"\x1f\x0b\x0c", R + R + R},
        {"\xEF\xBF\xBE|\xEF\xBF\xBF", R + "|" + R},  // U+FFFE, U+FFFF
        // One replacement per maximal ill-formed subpart.
        {"\x80", R},
        {"\xFF\xFE", R + R},
        {"\xC0\xAF", R + R},                  // overlong lead is never valid
        {"\xE0\x80\xAF", R + R + R},          // overlong three-byte form
        {"\xED\xA0\x80", R + R + R},          // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xF5\x80", R + R},
        {"\xC3", R},                          // cut at the end
        {"\xC3(", R + "("},
        {"\xE2\x82x", R + "x"},               // a truncated sequence is one subpart
        {"\xF0\x9D\x84<", R + "&lt;"},
        // The example of the Unicode standard for maximal subparts.
        {"a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
         "a" + R + R + R + "b" + R + "c" + R + R + "d"},
    };
    for (const EscapeCase &c : cases) EXPECT_EQ(escaped(c.input), c.expected) << c.input;
}

// Only "]]>" is touched. Its "]]" is written, the section is closed by a following "]]>", a new
// "<![CDATA[" is opened and ">" follows. A reader therefore sees "a]]>b" again. Markup characters
// stay raw, but disallowed and ill-formed bytes are still replaced.
TEST(SvgEscape, CdataTextCannotEndItsSection) {
    const EscapeCase cases[] = {
        {"4 2", "4 2"},
        {"<&\"'>", "<&\"'>"},
        {"]>", "]>"},
        {"a]]>b", "a]]]]><![CDATA[>b"},
        {"]]]>", "]]]]]><![CDATA[>"},
        {"]]>]]>", "]]]]><![CDATA[>]]]]><![CDATA[>"},
        {"x\x02]\xC3", "x" + kFFFD + "]" + kFFFD},
    };
    for (const EscapeCase &c : cases) EXPECT_EQ(cdata(c.input), c.expected) << c.input;
}

// Expects the byte length of the longest prefix within the limit that ends on a character
// boundary. For "abcdefg" plus the three-byte euro sign (10 bytes, limit 9), the euro sign would
// be cut, so the answer is 7. Five two-byte characters fit as four, giving 8.
TEST(SvgEscape, Utf8PrefixNeverSplitsACharacter) {
    struct Case {
        const char *text;
        size_t limit;
        size_t expected;
    };
    const Case cases[] = {
        {"customer_reference", 9, 9},
        {"short", 9, 5},
        {"abcdefgh\xE2\x82\xAC", 9, 8},
        {"abcdefg\xE2\x82\xAC", 9, 7},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 9, 8},
        {"abcdefgh\xC3\xA9", 9, 8},
        {"abcdefgh\x80\x80", 9, 9},  // ill-formed bytes are units of their own
    };
    for (const Case &c : cases) EXPECT_EQ(nr_utf8_prefix(c.text, c.limit), c.expected) << c.text;
}

// Only the last two three-digit groups get a space, so 1234567890 prints as "1234 567 890". Any
// negative count prints "unknown".
TEST(SvgNumbers, CountsInGroupsOfThree) {
    const std::pair<int64_t, const char *> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1 000"},
        {12345, "12 345"},
        {999999, "999 999"},
        {1000000, "1 000 000"},
        {1234567, "1 234 567"},
        {1234567890, "1234 567 890"},
        {INT64_MAX, "9223372036854 775 807"},
        {-1, "unknown"},
        {INT64_MIN, "unknown"},
    };
    for (const auto &[value, expected] : cases) {
        char buf[kNrNumberBuf];
        // Pre-filling with 'x' makes a missing terminator or stale bytes show up in the string
        // comparison.
        std::memset(buf, 'x', sizeof buf);
        nr_fmt_number(buf, value);
        EXPECT_STREQ(buf, expected) << value;
    }
}

TEST(SvgNumbers, ByteSizesInBinaryUnits) {
    const std::pair<int64_t, const char *> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.00 GB"},
        {INT64_MAX, "8589934592.00 GB"},
        {-5, "unknown"},
    };
    for (const auto &[size, expected] : cases) {
        char buf[kNrNumberBuf];
        nr_fmt_bytes(buf, size);
        EXPECT_STREQ(buf, expected) << size;
    }
}

// The first number, read as strtod reads it, followed directly by "px" is multiplied by 1.15 and
// printed with two decimals: 11 gives 12.65 and 8 gives 9.20. Specifications whose first number is
// not in px come back unchanged, and a null one gives an empty string.
TEST(SvgFonts, PixelSizeScaledBy115) {
    const std::pair<const char *, const char *> cases[] = {
        {"11px monospace", "12.65px monospace"},
        {"bold 11px monospace", "bold 12.65px monospace"},
        {"9px monospace", "10.35px monospace"},
        {"8px monospace", "9.20px monospace"},
        {"7px monospace", "8.05px monospace"},
        {"6px monospace", "6.90px monospace"},
        {"12px", "13.80px"},
        {"1e1px serif", "11.50px serif"},
        {"0x10px serif", "18.40px serif"},  // strtod reads hexadecimal too
        {"1em serif", "1em serif"},
        {"monospace", "monospace"},
        {"1.2em sans-serif 12px", "1.2em sans-serif 12px"},  // only the first number counts
        {"a.b 12px", "a.b 12px"},
        {"", ""},
    };
    for (const auto &[spec, expected] : cases) {
        char buf[kNrFontBuf];
        nr_scale_font_spec(spec, buf);
        EXPECT_STREQ(buf, expected) << spec;
    }
    char buf[kNrFontBuf];
    nr_scale_font_spec(nullptr, buf);
    EXPECT_STREQ(buf, "");
}

// Whatever the scaling produces, the result is cut to 63 bytes.
TEST(SvgFonts, LongSpecificationsAreCutAt63Bytes) {
    const std::string tail(100, 'y');
    char buf[kNrFontBuf];
    nr_scale_font_spec(("x" + tail).c_str(), buf);
    EXPECT_EQ(std::string(buf), ("x" + tail).substr(0, 63));
    nr_scale_font_spec(("10px " + tail).c_str(), buf);
    EXPECT_EQ(std::string(buf), ("11.50px " + tail).substr(0, 63));
    // A huge size: its 81 digits alone overflow the buffer.
    nr_scale_font_spec(("1" + std::string(80, '0') + "px").c_str(), buf);
    char expected[128];
    std::snprintf(expected, sizeof expected, "%.2fpx", 1e80 * 1.15);
    EXPECT_EQ(std::string(buf), std::string(expected).substr(0, 63));
    EXPECT_EQ(std::strlen(buf), 63u);
}

TEST(SvgColumnFlags, PartsInOrder) {
    using svgtest::column;
    const std::pair<nolva_render_column, const char *> cases[] = {
        {column("a", "t", true, true, false, 12, 0.0), "PK | FK | NOT NULL | distinct=12 | null=0.00"},
        {column("a", "t", false, true, true, -1, 0.25), "FK | NULL | null=0.25"},
        {column("a", "t"), "NOT NULL"},
        {column("a", "t", true, false, true, 0, -0.5), "PK | NULL | distinct=0"},
    };
    for (const auto &c : cases) {
        const nolva_render_column &col = c.first;
        EXPECT_EQ(capture([&](nr_out &out) { nr_emit_column_flags(out, &col); }), c.second);
    }
    EXPECT_EQ(capture([](nr_out &out) { nr_emit_column_flags(out, nullptr); }), "");
}

// Formats with nr_format_fixed into a buffer of the sink's largest reservation and uses the
// returned length, since no terminator is relied on.
std::string fixed(double value, int precision) {
    char buf[nr_out::kMaxReserve];
    return std::string(buf, nr_format_fixed(buf, value, precision));
}

// The reference: the C library's own %.*f in the test's locale.
std::string printf_fixed(double value, int precision) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", precision, value);
    return buf;
}

// Decimal-looking ties are mostly not exact in binary. For example, 2.675 is stored slightly
// below, so printf gives 2.67, while 0.125 is an exact tie. The list also covers huge values,
// subnormals, infinities and both NaN signs. Negative zero and the NaN sign must keep their minus.
TEST(SvgFixed, MatchesPrintfOnSpecialValues) {
    const double values[] = {
        0.0, -0.0, -0.001, 0.005, 0.015, 0.025, 0.125, 0.375, 1.005, 2.675, 0.05, 0.15, 0.25,
        0.35, 0.45, 9.995, 99.95, 999.995, 52.9408, 113.85640646055102, 1e15 + 0.125, 4.5e15,
        9007199254740993.0, 1e21, 1e300, DBL_MAX, -DBL_MAX, DBL_MIN, 5e-324, -5e-324,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
    };
    for (double v : values) {
        for (int precision : {1, 2}) {
            EXPECT_EQ(fixed(v, precision), printf_fixed(v, precision)) << v << " " << precision;
        }
    }
    EXPECT_EQ(fixed(-0.0, 2), "-0.00");
    EXPECT_EQ(fixed(-std::numeric_limits<double>::quiet_NaN(), 1), "-nan");
}

// The fixed seed makes failures reproducible. Every fourth value is rounded to three decimals to
// sit near the ties of precisions 1 and 2. Values with i % 8 == 1 are raw bit patterns, including
// NaNs, infinities and subnormals. Precision alternates between 1 and 2. ASSERT stops at the first
// mismatch instead of reporting thousands.
TEST(SvgFixed, MatchesPrintfOnRandomValues) {
    std::mt19937_64 rng(20240611);
    std::uniform_int_distribution<int> exponent(-12, 18);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    for (int i = 0; i < 200000; ++i) {
        double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        if (i % 4 == 0) v = std::round(v * 1000.0) / 1000.0;  // near the rounding points
        if (i % 8 == 1) {
            uint64_t bits = rng();
            std::memcpy(&v, &bits, sizeof v);  // any bit pattern at all
        }
        const int precision = 1 + (i & 1);
        ASSERT_EQ(fixed(v, precision), printf_fixed(v, precision)) << v;
    }
}

TEST(SvgFixed, MatchesPrintfAtRoundingPointsAndRangeEdges) {
    std::vector<double> values;
    for (int k = 0; k < 40000; ++k) {
        // Halfway points between printed decimals (exact ties or nearly).
        values.push_back(k / 200.0);
        values.push_back(k / 20.0);
        values.push_back(k * 0.005);
        values.push_back(k + 0.125);
        values.push_back(k + 0.375);
        values.push_back(-(k / 200.0));
    }
    // 2^53 and 2^52 are where doubles lose their last fraction bits. Walking 50 representable
    // neighbours on each side of every edge probes how formatting behaves across those boundaries.
    for (double edge : {9007199254740992.0, 4503599627370496.0, 1.0, 0.05, DBL_MIN}) {
        double below = edge;
        double above = edge;
        for (int i = 0; i < 50; ++i) {
            values.push_back(below);
            values.push_back(above);
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, DBL_MAX);
        }
    }
    for (double v : values) {
        for (int precision : {1, 2}) {
            ASSERT_EQ(fixed(v, precision), printf_fixed(v, precision)) << v << " " << precision;
        }
    }
}

// A locale whose decimal separator is a comma, compiled into a temporary
// directory (no system-wide locale needed); empty when that is impossible.
std::string make_comma_locale(const std::string &dir) {
    // localedef compiles the locale into the given directory. A non-zero exit, such as when the
    // tool or its sources are absent, yields an empty name and the test is skipped.
    const std::string command = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return "";
    return "de_DE.UTF-8";
}

// The same context is rendered under the C locale and then under a comma-decimal locale, and the
// two outputs must be identical byte for byte.
TEST(SvgLocale, OutputIgnoresTheProcessLocale) {
    nolva_render_options o = svgtest::default_options();
    o.schema_label_font = "bold 11.5px serif";
    o.hash_font = ".5px x";
    o.macro_ring_opacity = 0.25;
    svgtest::Ctx c(&o);
    nolva_render_column cols[] = {svgtest::column("id", "int", true, false, false, 1234567, 0.5)};
    // The fractional coordinates, radius, opacity, byte size and null fraction make sure numbers
    // with a decimal point appear in the output.
    nolva_render_node n = svgtest::table("t", "s", 100.25, 50.5, 20.125);
    n.columns = cols;
    n.column_count = 1;
    n.size_bytes = 1536;
    n.row_estimate = 1234567;
    ASSERT_EQ(nolva_render_add_node(c.get(), &n), 0);
    const std::string in_c_locale = svgtest::render_stream(c.get());

    char dir[] = "/tmp/nolva-locale-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string name = make_comma_locale(dir);
    if (name.empty()) GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";
    // glibc searches LOCPATH for locale data, so the locale built in the temporary directory can
    // be selected without installing it.
    setenv("LOCPATH", dir, 1);
    const char *set = std::setlocale(LC_ALL, name.c_str());
    std::string in_comma_locale;
    char probe[16] = "";
    if (set != nullptr) {
        // Records what printf itself prints under the new locale, which is checked later to prove
        // the locale took effect.
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        in_comma_locale = svgtest::render_stream(c.get());
    }
    // Locale, environment and directory are restored before any ASSERT, so a failure cannot leak
    // the comma locale into later tests.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    std::system((std::string("rm -rf ") + dir).c_str());

    ASSERT_NE(set, nullptr);
    ASSERT_STREQ(probe, "1,5");  // the locale really is in force
    EXPECT_EQ(in_comma_locale, in_c_locale);
    // 11.5 × 1.15 prints as 13.22 and .5 × 1.15 as 0.57, with a point in both.
    EXPECT_NE(in_c_locale.find("font: bold 13.22px serif;"), std::string::npos);
    EXPECT_NE(in_c_locale.find("font: 0.57px x;"), std::string::npos);
    EXPECT_NE(in_c_locale.find("opacity: 0.25;"), std::string::npos);
}

}  // namespace
