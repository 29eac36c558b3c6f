// AVR programmer: every function against a scripted AVR on the module bus
// that answers the serial programming instructions (programming enable with
// its echo, signature, chip erase, page load and write, flash and fuse reads
// and writes). The instruction bytes are written out here.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "radio/radio_kit.h"
#include "protocol/spi/avr_program.h"
#include "target/common/emu/spi.h"

using radio::Bytes;

namespace {

// A device of 1024 words that answers in the fourth byte of each instruction
// (and echoes the second byte during the third, as the AVR does once in sync).
struct FakeAvr {
    int enable_from = 1;          // the attempt that first finds the device in sync; 0: never
    int attempts = 0;
    uint8_t signature[3] = {0x1E, 0x95, 0x0F};
    uint8_t flash[2048];
    uint8_t page[256];
    uint8_t fuse = 0x62;
    bool fuse_locked = false;     // fuse writes do not take
    int stuck_at = -1;            // a flash byte that keeps its value through erase and write
    uint8_t in[4];
    int pos = 0;
};
FakeAvr avr;

uint8_t fake_avr(const SPI_Exchange *x)
{
    if (x->module != SPI_NO_MODULE)
        return SPI_DefaultAnswer(x);
    uint8_t *b = avr.in;
    b[avr.pos] = x->sent;
    int at = avr.pos;
    avr.pos = (avr.pos + 1) & 3;
    if (at == 0 && b[0] == 0xAC)
        return 0;
    if (at == 2) {
        if (b[0] == 0xAC && b[1] == 0x53) {
            avr.attempts++;
            return avr.enable_from && avr.attempts >= avr.enable_from ? 0x53 : 0x00;
        }
        return b[1];
    }
    if (at != 3)
        return 0;
    unsigned word = (b[1] << 8 | b[2]) & 0x3FF;
    auto write_flash = [](unsigned i, uint8_t v) {
        if ((int)i != avr.stuck_at)
            avr.flash[i] = v;
    };
    switch (b[0]) {
    case 0x30: return avr.signature[b[2] % 3];
    case 0x20: return avr.flash[word * 2];
    case 0x28: return avr.flash[word * 2 + 1];
    case 0x40: avr.page[(b[2] * 2) & 0xFF] = b[3]; return 0;
    case 0x48: avr.page[(b[2] * 2 + 1) & 0xFF] = b[3]; return 0;
    case 0x4C:
        for (unsigned i = 0; i < sizeof(avr.page); i++)
            write_flash((word * 2 + i) % sizeof(avr.flash), avr.page[i]);
        return 0;
    case 0x50: return avr.fuse;
    case 0xAC:
        if (b[1] == 0x80) {
            for (unsigned i = 0; i < sizeof(avr.flash); i++)
                write_flash(i, 0xFF);
        } else if (b[1] == 0xA0 && !avr.fuse_locked) {
            avr.fuse = b[3];
        }
        return 0;
    }
    return 0;
}

class Avr : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio::reset();
        avr = FakeAvr();
        memset(avr.flash, 0x5A, sizeof(avr.flash));
        memset(avr.page, 0xFF, sizeof(avr.page));
        radio::fallback(fake_avr);
        testing::internal::CaptureStdout();
    }
    void TearDown() override
    {
        std::string out = testing::internal::GetCapturedStdout();
        if (HasFailure())
            fprintf(stderr, "%s", out.substr(0, 4000).c_str());
    }
    std::string printed()
    {
        std::string out = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return out;
    }
    // What went over the bus, as four-byte instructions; every byte without a chip select.
    std::vector<Bytes> instructions()
    {
        std::vector<radio::Xfer> x = radio::take();
        std::vector<Bytes> out;
        Bytes cur;
        for (const auto &t : x) {
            EXPECT_EQ(t.module, SPI_NO_MODULE);
            for (uint8_t b : t.bytes) {
                cur.push_back(b);
                if (cur.size() == 4) {
                    out.push_back(cur);
                    cur.clear();
                }
            }
        }
        EXPECT_TRUE(cur.empty()) << "an instruction was cut short";
        return out;
    }
};

const Bytes ENABLE = {0xAC, 0x53, 0x00, 0x00};

// -------------------------------------------------------- programming mode

struct StartCase {
    const char *name;
    int enable_from;
    int enables;          // Programming Enable instructions sent
    uint32_t result;
};

class AvrStart : public Avr, public ::testing::WithParamInterface<StartCase> {};

TEST_P(AvrStart, ProgrammingEnableIsTriedUpToFiveTimesThenTheSignatureIsRead)
{
    const StartCase &c = GetParam();
    avr.enable_from = c.enable_from;
    EXPECT_EQ(AVR_StartProgram(), c.result);
    std::vector<Bytes> expect(c.enables, ENABLE);
    if (c.result) {
        for (uint8_t j = 0; j < 3; j++)
            expect.push_back({0x30, 0x00, j, 0x00});
    }
    EXPECT_EQ(instructions(), expect);
}

INSTANTIATE_TEST_SUITE_P(Devices, AvrStart, ::testing::Values(
    // 0x53, then the signature bytes 1E 95 0F from bit 8 up
    StartCase{"AnswersAtOnce", 1, 1, 0x0F951E53},
    StartCase{"InSyncAtTheThirdAttempt", 3, 3, 0x0F951E53},
    StartCase{"InSyncAtTheFifthAttempt", 5, 5, 0x0F951E53},
    StartCase{"NeverAnswers", 0, 5, 0},
    StartCase{"TooLate", 6, 5, 0}),
    [](const ::testing::TestParamInfo<StartCase> &i) { return std::string(i.param.name); });

TEST_F(Avr, SignatureBytesLandInTheirOwnBitsOfTheResult)
{
    avr.signature[0] = 0x01;
    avr.signature[1] = 0x80;
    avr.signature[2] = 0xFF;
    EXPECT_EQ(AVR_StartProgram(), 0xFF800153u);
}

// ---------------------------------------------------------------- erase

TEST_F(Avr, EraseSendsChipEraseThenFindsTheFirst32WordsBlank)
{
    EXPECT_EQ(AVR_Erase(), 1);
    std::vector<Bytes> expect = {{0xAC, 0x80, 0x00, 0x00}};
    for (uint8_t w = 0; w < 32; w++) {
        expect.push_back({0x20, 0x00, w, 0x00});
        expect.push_back({0x28, 0x00, w, 0x00});
    }
    EXPECT_EQ(instructions(), expect);
}

TEST_F(Avr, EraseFailsWhenAByteStaysWritten)
{
    avr.stuck_at = 63;               // the high byte of word 31, the last one read
    EXPECT_EQ(AVR_Erase(), 0);
    avr = FakeAvr();
    memset(avr.flash, 0x5A, sizeof(avr.flash));
    avr.stuck_at = 0;
    EXPECT_EQ(AVR_Erase(), 0);
}

// -------------------------------------------------------------- program

TEST_F(Avr, ProgramLoadsThePageWritesItAndReadsItBack)
{
    const uint8_t data[6] = {0x0C, 0x94, 0x34, 0x00, 0xFF, 0x12};
    EXPECT_EQ(AVR_Program(0x0140, data, 6), 1);
    std::vector<Bytes> expect = {
        // Load Program Memory Page: low (0x40) / high (0x48) byte, word offset, data
        {0x40, 0x00, 0x00, 0x0C}, {0x48, 0x00, 0x00, 0x94},
        {0x40, 0x00, 0x01, 0x34}, {0x48, 0x00, 0x01, 0x00},
        {0x40, 0x00, 0x02, 0xFF}, {0x48, 0x00, 0x02, 0x12},
        {0x4C, 0x01, 0x40, 0x00},                              // Write Program Memory Page
        {0x20, 0x01, 0x40, 0x00}, {0x28, 0x01, 0x40, 0x00},    // read back from word 0x140
        {0x20, 0x01, 0x41, 0x00}, {0x28, 0x01, 0x41, 0x00},
        {0x20, 0x01, 0x42, 0x00}, {0x28, 0x01, 0x42, 0x00},
    };
    EXPECT_EQ(instructions(), expect);
    EXPECT_EQ(Bytes(avr.flash + 0x280, avr.flash + 0x286), Bytes(data, data + 6));
    EXPECT_EQ(printed(), "");
}

TEST_F(Avr, ProgramReportsTheFirstMismatchAndFails)
{
    const uint8_t data[6] = {0x0C, 0x94, 0x34, 0x00, 0xFF, 0x12};
    avr.stuck_at = 0x283;            // word 0x141, high byte, keeps 0x5A
    EXPECT_EQ(AVR_Program(0x0140, data, 6), 0);
    EXPECT_EQ(printed(), "@0141.1: 5a != 00\n");
    // the read-back stops there: words 0x140 both bytes, then 0x141 low and high
    std::vector<Bytes> sent = instructions();
    EXPECT_EQ(sent.back(), (Bytes{0x28, 0x01, 0x41, 0x00}));
}

// --------------------------------------------------------------- verify

TEST_F(Avr, VerifyComparesFlashFromWordZero)
{
    const uint8_t data[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
    memcpy(avr.flash, data, sizeof(data));
    EXPECT_EQ(AVR_Verify(data, 5), 1);
    EXPECT_EQ(instructions(), (std::vector<Bytes>{
        {0x20, 0x00, 0x00, 0x00}, {0x28, 0x00, 0x00, 0x00}, {0x20, 0x00, 0x01, 0x00},
        {0x28, 0x00, 0x01, 0x00}, {0x20, 0x00, 0x02, 0x00}}));
    EXPECT_EQ(printed(), "");
}

TEST_F(Avr, VerifyPrintsTheWordAndHalfOfTheFirstDifference)
{
    uint8_t data[600];
    for (int i = 0; i < 600; i++)
        data[i] = (uint8_t)(i * 7);
    memcpy(avr.flash, data, sizeof(data));
    avr.flash[0x204] = 0xEE;         // word 0x102, low byte
    avr.flash[0x205] = 0xEE;         // a second difference is not reported
    EXPECT_EQ(AVR_Verify(data, 600), 0);
    char line[40];
    snprintf(line, sizeof(line), "@0102.0: ee != %02x\n", data[0x204]);
    EXPECT_EQ(printed(), line);
}

// ---------------------------------------------------------------- fuses

struct FuseCase {
    const char *name;
    uint8_t fuse;
    bool locked;
    int reset, set, verify;        // results of the three functions, each from `fuse`
    uint8_t after_reset, after_set;
};

class AvrFuses : public Avr, public ::testing::WithParamInterface<FuseCase> {};

TEST_P(AvrFuses, LowFuseIsReadWrittenAndChecked)
{
    const FuseCase &c = GetParam();
    avr.fuse = c.fuse;
    avr.fuse_locked = c.locked;
    EXPECT_EQ(AVR_VerifyFuses(), c.verify);
    EXPECT_EQ(instructions(), (std::vector<Bytes>{{0x50, 0x00, 0x00, 0x00}}));

    EXPECT_EQ(AVR_SetFuses(), c.set);
    EXPECT_EQ(avr.fuse, c.after_set);
    std::vector<Bytes> sent = instructions();
    bool wrote = c.fuse == 0x62;     // only the factory value is changed
    std::vector<Bytes> expect = {{0x50, 0x00, 0x00, 0x00}};
    if (wrote) {
        expect.push_back({0xAC, 0xA0, 0x00, 0xE2});
        expect.push_back({0x50, 0x00, 0x00, 0x00});
    }
    EXPECT_EQ(sent, expect);

    avr.fuse = c.fuse;
    EXPECT_EQ(AVR_ResetFuses(), c.reset);
    EXPECT_EQ(avr.fuse, c.after_reset);
    EXPECT_EQ(instructions(), (std::vector<Bytes>{{0xAC, 0xA0, 0x00, 0x62}, {0x50, 0x00, 0x00, 0x00}}));
}

INSTANTIATE_TEST_SUITE_P(Fuses, AvrFuses, ::testing::Values(
    FuseCase{"FactoryValue", 0x62, false, 1, 1, 0, 0x62, 0xE2},
    FuseCase{"AlreadyProgrammed", 0xE2, false, 1, 1, 1, 0x62, 0xE2},
    FuseCase{"SomethingElseIsLeftAlone", 0x42, false, 1, 0, 0, 0x62, 0x42},
    FuseCase{"WriteDoesNotTake", 0x62, true, 1, 0, 0, 0x62, 0x62},
    FuseCase{"LockedProgrammed", 0xE2, true, 0, 1, 1, 0xE2, 0xE2}),
    [](const ::testing::TestParamInfo<FuseCase> &i) { return std::string(i.param.name); });

}  // namespace
