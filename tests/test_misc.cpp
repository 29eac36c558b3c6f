/*
 * Checks the text, number, file, random and button-wait helpers against fixed expected values,
 * largely through small tables run in a loop. Output variables and buffers are filled with a
 * marker first, so a write that should not happen shows up as a changed marker. Two groups depend
 * on shared state: the random test needs the global seed untouched, and the wait tests drive the
 * emulated buttons through a hook while virtual time runs.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "misc.h"
#include "misc_waits.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"
#include "target/common/headless/headless.h"

TEST(Crc, MatchesTheIeeeCheckValues)
{
    // The length passed to Crc is strlen, so the terminating NUL is not part of the sum.
    struct Case { const char *text; uint32_t crc; };
    const Case cases[] = {
        {"123456789", 0xCBF43926},
        {"", 0},
        {"a", 0xE8B7BE43},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Crc(c.text, (uint32_t)strlen(c.text)), c.crc) << c.text;
}

TEST(Utf8, DecodesOneCharacterAndAdvancesPastIt)
{
    // The code is built from the payload bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. The old
    // five- and six-byte forms are accepted too, so F8 88 80 80 80 gives 8 << 18 = 0x200000.
    struct Case { const char *bytes; uint32_t code; int advance; };
    const Case cases[] = {
        {"A", 0x41, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF8\x88\x80\x80\x80", 0x200000, 5},
        {"\xFC\x84\x80\x80\x80\x80", 0x4000000, 6},
        {"\xC3\xA9z", 0xE9, 2},  // stops after the sequence
    };
    for (const Case &c : cases) {
        uint32_t ch = 0xDEAD;
        const char *next = utf8_to_u32(c.bytes, &ch);
        // Stops the test here on null, since the pointer is subtracted from below.
        ASSERT_NE(next, nullptr) << c.bytes;
        EXPECT_EQ(ch, c.code);
        EXPECT_EQ(next - c.bytes, c.advance);
    }
}

TEST(Utf8, RejectsBytesThatCannotStartACharacter)
{
    // 0x80 and 0xBF are continuation bytes; 0xFE and 0xFF are not lead bytes even in the six-byte
    // form.
    const char *cases[] = {"\x80", "\xBF", "\xFE", "\xFF"};
    for (const char *bytes : cases) {
        uint32_t ch = 0xDEAD;
        EXPECT_EQ(utf8_to_u32(bytes, &ch), nullptr);
        // A rejected byte must leave the caller's variable as it was.
        EXPECT_EQ(ch, 0xDEADu);
    }
}

TEST(Utf8, SequenceCutByTheEndOfTextNeverReadsPastTheNul)
{
    // The bytes after the NUL would complete the sequence if they were read.
    struct Case { const char bytes[8]; };
    const Case cases[] = {
        {{'\xC3', 0, '\xA9'}},
        {{'\xE2', '\x82', 0, '\xAC'}},
        {{'\xF0', '\x9F', '\x98', 0, '\x80'}},
        {{'\xFC', '\x84', 0, '\x80', '\x80', '\x80', '\x80'}},
    };
    for (const Case &c : cases) {
        uint32_t ch = 0xDEAD;
        EXPECT_EQ(utf8_to_u32(c.bytes, &ch), nullptr);
        EXPECT_EQ(ch, 0xDEADu);
    }
}

TEST(Strlcpy, CopiesBoundedAndReturnsTheSourceLength)
{
    // The size counts the NUL: 4 leaves room for "abc", and 1 for the NUL alone.
    struct Case { size_t bufsize; const char *expect; };
    const Case cases[] = {{4, "abc"}, {7, "abcdef"}, {20, "abcdef"}, {1, ""}};
    for (const Case &c : cases) {
        // Larger than the biggest size in the table, 20, so the byte just past the claimed size
        // can be inspected.
        char buf[24];
        memset(buf, 'x', sizeof(buf));
        // The result is the full source length even when the copy is cut, so a caller can detect
        // truncation by result >= size, here 6 >= 4.
        EXPECT_EQ(strlcpy(buf, "abcdef", c.bufsize), 6u);
        EXPECT_STREQ(buf, c.expect);
        EXPECT_EQ(buf[c.bufsize], 'x') << "wrote past the buffer of " << c.bufsize;
    }
}

TEST(Strlcpy, WithSizeZeroWritesNothing)
{
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(strlcpy(buf, "abc", 0), 3u);
    EXPECT_EQ(buf[0], 'x');
}

TEST(Utf8Strlcpy, CutsOnlyBetweenCharacters)
{
    // Unlike strlcpy, the result is the number of bytes copied. "a" plus the three-byte euro sign
    // needs 1 + 3 + 1 = 5 bytes, so size 4 keeps just the "a" and returns 1.
    struct Case { const char *src; size_t size; const char *copy; };
    const Case cases[] = {
        {"abc", 8, "abc"},
        {"abcdef", 4, "abc"},
        {"ab\xC3\xA9", 4, "ab"},                 // é would need bytes 2-3: left out
        {"ab\xC3\xA9", 5, "ab\xC3\xA9"},
        {"a\xE2\x82\xAC", 3, "a"},              // € cut after its first or second byte
        {"a\xE2\x82\xAC", 4, "a"},
        {"a\xE2\x82\xAC!", 5, "a\xE2\x82\xAC"},
        {"\xF0\x9F\x9A\x81x", 4, ""},           // a four-byte character alone
        {"", 1, ""},
    };
    for (const Case &c : cases) {
        char buf[16];
        memset(buf, 'Z', sizeof(buf));
        EXPECT_EQ(utf8_strlcpy(buf, c.src, c.size), strlen(c.copy)) << c.src << " " << c.size;
        EXPECT_STREQ(buf, c.copy) << c.src << " " << c.size;
        EXPECT_EQ(buf[c.size], 'Z') << "never past the buffer";
    }
}

TEST(Tempstring, HoldsAtMost399CharactersAndTheNul)
{
    // 599 characters and a NUL, well over the limit, so the copy has to be cut.
    char big[600];
    memset(big, 'q', sizeof(big) - 1);
    big[sizeof(big) - 1] = '\0';
    tempstring_cpy(big);
    EXPECT_EQ(strlen(tempstring), 399u);
    tempstring_cpy("label");
    EXPECT_STREQ(tempstring, "label");
}

TEST(ExactAtoi, AcceptsOnlyAWholeDecimalNumberInRange)
{
    // Malformed and out-of-range text both give 0, so a caller cannot tell them from a real zero.
    // Leading blanks and a sign are accepted, trailing characters are not, and overflow is not
    // clamped to the limits.
    struct Case { const char *text; int value; };
    const Case cases[] = {
        {"12", 12},
        {"12a", 0},
        {"-7", -7},
        {"", 0},
        {"  42", 42},
        {"+5", 5},
        {"12 ", 0},
        {"0x10", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exact_atoi(c.text), c.value) << '"' << c.text << '"';
}

TEST(Fexists, TellsWhetherAFileCanBeOpened)
{
    // A writable array, because mkstemp replaces the X characters in place with the name it
    // created.
    char path[] = "/tmp/misc_fexistsXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(fexists(path), 1);
    unlink(path);
    EXPECT_EQ(fexists(path), 0);
}

TEST(Lfsr, StepsBitForBit)
{
    // The new state is both stored and returned. From state 0, update 0xFF changes just the top
    // byte of the result: 0x24 ^ 0xFF = 0xDB.
    struct Case { uint32_t state; uint8_t update; uint32_t next; };
    const Case cases[] = {
        {0, 0, 0x24238003},
        {0xB2C54A2F, 0, 0x9DBF054A},
        {0, 0xFF, 0xDB238003},
        {0x12345678, 0xA5, 0x4903B457},
    };
    for (const Case &c : cases) {
        uint32_t s = c.state;
        EXPECT_EQ(rand32_r(&s, c.update), c.next);
        EXPECT_EQ(s, c.next);
    }
}

TEST(Lfsr, FirstSharedRandomNumberAfterStart)
{
    // Any earlier draw in the same process would move the seed and fail this check. The value that
    // follows equals the table step above for this state with update 0.
    ASSERT_EQ(rand_seed, 0xB2C54A2Fu);  // nothing in this suite draws before
    EXPECT_EQ(rand32(), 0x9DBF054Au);
    EXPECT_EQ(rand_seed, 0x9DBF054Au);
}

namespace {

uint32_t enter_at_ms;     // virtual time at which the hook changes Enter
uint32_t enter_mask;      // the button bits it sets then

// The time is compared for equality, so the hook must run in exactly that millisecond; if the
// clock stepped over it, Enter would not change and the wait would not end.
void change_enter(void)
{
    if (CLOCK_getms() == enter_at_ms)
        gui.buttons = enter_mask;
}

}  // namespace

TEST(EnterWaits, ReturnOnceEnterChangesAndPrintTheirTwoLines)
{
    // Enter is bit 0x1000. The last row starts with 0x0100 held, which must not end the wait.
    struct Case { void (*wait)(void); uint32_t before, after; const char *text; };
    const Case cases[] = {
        {wait_press, 0, 0x1000, "Wait Press\nPressed\n"},
        {wait_release, 0x1000, 0, "Wait Release\nReleased\n"},
        {wait_press, 0x0100, 0x1100, "Wait Press\nPressed\n"},  // other buttons do not count
    };
    HEADLESS_Install();
    for (const Case &c : cases) {
        GUI_Clear();
        gui.buttons = c.before;
        uint32_t start = CLOCK_getms();
        // The time and mask are set before the hook is installed, so it cannot act on values from
        // the previous row.
        enter_at_ms = start + 30;
        enter_mask = c.after;
        HEADLESS_StepHook = change_enter;
        testing::internal::CaptureStdout();
        c.wait();
        std::string out = testing::internal::GetCapturedStdout();
        // Removed before the next row or test, which would otherwise have its buttons changed by
        // this hook.
        HEADLESS_StepHook = nullptr;
        EXPECT_EQ(out, c.text);
        // Shows that the wait lasted until the change at 30 ms instead of returning at once.
        EXPECT_GE(CLOCK_getms() - start, 30u) << c.text;
    }
}
