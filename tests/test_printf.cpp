/*
 * Checks the text that the tfp_ print functions produce, mostly from tables of a format, its
 * argument and the expected result. The conversion tables go through fmt, which formats into a
 * local buffer and returns a string. The limit tests call tfp_snprintf directly on buffers filled
 * with '#', so that a byte written too far shows up. The last tests send output to a file, to
 * captured standard output and from a signal handler.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <string.h>

#include <string>

#include "target/common/filesystems/tfp_printf.h"

// Formats through tfp_vsnprintf; no format attribute here, so the table may
// hold conversions the C library would warn about.
static std::string fmt(const char *f, ...)
{
    // Room for 127 characters and the terminator; a longer expected text in a table would be cut
    // here.
    char buf[128];
    va_list va;
    va_start(va, f);
    tfp_vsnprintf(buf, sizeof(buf), f, va);
    va_end(va);
    return buf;
}

TEST(Printf, NumberConversionsWithFlagsAndWidths)
{
    struct Case { const char *format; int arg; const char *expect; };
    const Case cases[] = {
        {"%02X", 5, "05"},
        {"%04d ", 7, "0007 "},
        {"%d", 0, "0"},
        {"%d", -42, "-42"},
        {"%d", INT_MIN, "-2147483648"},
        {"%u", -1, "4294967295"},
        {"%x", 0xBEEF, "beef"},
        {"%X", 0xBEEF, "BEEF"},
        {"%08x", 0x1A, "0000001a"},
        {"%5d", 42, "   42"},
        {"%2d", 12345, "12345"},      // longer than the width: not cut
        {"%ld", 123, "123"},          // "l" is skipped
        {"%05d", -3, "000-3"},        // the fill goes before the whole text
        {"%c", 'A', "A"},
        {"%3c", 'A', "A"},            // no width for a character
        {"x=%d;", 9, "x=9;"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fmt(c.format, c.arg), c.expect) << c.format;
}

TEST(Printf, StringsPadWithBlanksOnly)
{
    struct Case { const char *format; const char *arg; const char *expect; };
    const Case cases[] = {
        {"%6s", "ab", "    ab"},
        {"%06s", "ab", "    ab"},
        {"%s", "", ""},
        {"%2s", "abcdef", "abcdef"},
        {"[%s]", nullptr, "[(null)]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fmt(c.format, c.arg), c.expect) << c.format;
}

TEST(Printf, UnknownConversionsOutputNothing)
{
    struct Case { const char *format; const char *expect; };
    // No arguments are passed to fmt, so the table may hold only formats that consume none. In
    // "%-5d" the d is plain text and reads nothing.
    const Case cases[] = {
        {"%-5d", "5d"},     // "-" is the unknown conversion, the rest is literal
        {"a%qb", "ab"},
        {"100%%", "100%"},
        {"abc%", "abc"},    // NUL after "%" ends the format
        {"%05", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fmt(c.format), c.expect) << c.format;
}

TEST(Printf, SnprintfNeverWritesPastItsLimit)
{
    struct Case { int len; const char *format; const char *expect; };
    // The length includes the terminator: with 5, "%8s" of "abcdef" has room for four characters,
    // the two blanks of padding and "ab".
    const Case cases[] = {
        {4, "%s", "abc"},
        {1, "%s", ""},
        {4, "%8s", "  a"},      // pad first, then text, within the limit
        {5, "%8s", "  ab"},
        {6, "%03d%s", "007ab"},
        {3, "xyz%d", "xy"},
        {2, "%c%c", "a"},
    };
    for (const Case &c : cases) {
        char buf[16];
        memset(buf, '#', sizeof(buf));
        // The letters in the format pick the argument types, c before d. A format with a literal c
        // or d would therefore get the wrong arguments.
        if (strchr(c.format, 'c'))
            tfp_snprintf(buf, c.len, c.format, 'a', 'b');
        else if (strchr(c.format, 'd'))
            tfp_snprintf(buf, c.len, c.format, 7, "abcdef");
        else
            tfp_snprintf(buf, c.len, c.format, "abcdef");
        EXPECT_STREQ(buf, c.expect) << c.len << " " << c.format;
        // Starts at len because byte len - 1 may hold the terminator.
        for (int i = c.len; i < (int)sizeof(buf); i++)
            ASSERT_EQ(buf[i], '#') << "byte " << i << " written with len " << c.len;
    }
}

TEST(Printf, SnprintfWithLengthZeroWritesNothing)
{
    char buf[4] = {'#', '#', '#', '#'};
    tfp_snprintf(buf, 0, "%s", "abc");
    // Not even a terminator may be stored.
    EXPECT_EQ(buf[0], '#');
}

TEST(Printf, EmptyResultLeavesAnEmptyString)
{
    char buf[8];
    memset(buf, '#', sizeof(buf));
    tfp_sprintf(buf, "%s", "");
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(fmt("%q"), "");
}

TEST(Printf, SprintfTerminatesAfterTheText)
{
    char buf[32];
    memset(buf, '#', sizeof(buf));
    // The '#' filling would show up behind the text if the terminator were missing.
    tfp_sprintf(buf, "%s-%d-%04X", "ch", 12, 0xAB);
    EXPECT_STREQ(buf, "ch-12-00AB");
}

TEST(Printf, FprintfWritesToTheFile)
{
    FILE *fh = tmpfile();
    ASSERT_NE(fh, nullptr);
    tfp_fprintf(fh, "%s=%d\n", "channels", 8);
    // A stream needs repositioning between writing and reading, and the line is read from its
    // start.
    rewind(fh);
    char line[32] = "";
    ASSERT_NE(fgets(line, sizeof(line), fh), nullptr);
    fclose(fh);
    EXPECT_STREQ(line, "channels=8\n");
}

TEST(Printf, PrintfReachesStandardOutputWhole)
{
    std::string long_text(700, 'z');
    testing::internal::CaptureStdout();
    tfp_printf("Unknown protocol: %s\n", "XYZ");
    tfp_printf("%s|\n", long_text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unknown protocol: XYZ\n" + long_text + "|\n");
}

static void print_from_handler(int)
{
    tfp_printf("tick %d\n", 5);
}

TEST(Printf, PrintfWorksInsideASignalHandler)
{
    struct sigaction sa = {}, old = {};
    sa.sa_handler = print_from_handler;
    sigaction(SIGUSR1, &sa, &old);
    testing::internal::CaptureStdout();
    tfp_printf("before\n");
    // raise returns only after the handler has run, so its line must fall between the other two.
    raise(SIGUSR1);
    tfp_printf("after\n");
    std::string out = testing::internal::GetCapturedStdout();
    // Puts the former handler back so that later tests do not inherit this one.
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(out, "before\ntick 5\nafter\n");
}
