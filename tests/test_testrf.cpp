// RF test: the set-up bytes of each of the four chips, the 16-byte test
// packet with its counter and the power written again at every 256th, the
// rate and channel options, a chip that is not fitted, the stop that resets
// every fitted chip, and a test model keying its chip on the headless
// handset. Bus bytes are written out here from each chip's command set.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "radio/radio_kit.h"
#include "radio/nrf24l01_traffic.h"
#include "a7105_traffic.h"
#include "headless_model.h"
#include "protocol/protocol.h"
#include "config/model.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "notify.h"
#include "target/common/emu/clock.h"

using radio::Bytes;
using radio::bytes_of;
using Traffic = std::vector<Bytes>;

namespace {

// Compares the SPI bytes that the RF test protocol sends with sequences written out by hand for
// four radio chips. Helper functions build the expected set-up, power and packet traffic; the
// fixture loads the protocol, sets its options by name and captures both bus traffic and standard
// output. A test fits a chip, sets the options, starts the protocol and then calls its timer
// callback a given number of times. The last test runs the whole handset headless and checks the
// trace file it writes. The record below keeps what the missing-module notification reported.
static struct {
    int module_dialogs;
    const char *missing[TX_MODULE_LAST];
} shown;
// Copies the whole array of name pointers, so the caller must pass TX_MODULE_LAST entries. The
// size is taken from the member, since sizeof on the parameter would give the size of one pointer.
// The strings themselves are not copied.
void show_module(const char **missing)
{
    shown.module_dialogs++;
    memcpy(shown.missing, missing, sizeof(shown.missing));
}
// The fifth slot is the missing-module dialog; the initialiser is positional and must follow the
// order of NotifyHandlers.
const NotifyHandlers recording = {nullptr, nullptr, nullptr, nullptr, show_module, nullptr, nullptr, nullptr};

// The values equal the positions in the "Radio" option list, so they can be stored as the option
// and used as an index into chip_of.
enum { RADIO_CYRF = 0, RADIO_A7105, RADIO_CC2500, RADIO_NRF };

void append(Traffic &to, const Traffic &more) { to.insert(to.end(), more.begin(), more.end()); }

// ------------------------------------------------ the chips' set-ups

Traffic cyrf_setup(uint8_t channel)
{
    // register writes carry 0x80 | address
    return {{0x9D, 0x38}, {0x83, 0x08}, {0x86, 0x4A}, {0x8B, 0x00}, {0x90, 0xA4}, {0x91, 0x05},
            {0x92, 0x0E}, {0x9B, 0x55}, {0x9C, 0x05}, {0xB2, 0x3C}, {0xB5, 0x14}, {0xB9, 0x01},
            {0x9E, 0x10}, {0x9F, 0x00}, {0x81, 0x10}, {0x8F, 0x10}, {0xA7, 0x02}, {0xA8, 0x02},
            {0x8F, 0x28},
            {0x80, channel},                                           // RF channel
            {0x95, 0x00}, {0x96, 0x00},                                // CRC seed 0
            {0xA2, 0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91},    // SOP code
            {0x8F, 0x28}, {0x8E, 0x80}};                               // transmit, amplifier on
}

// Takes neither channel nor power, because on this chip the channel is sent with each packet and
// the power is first written just before packet 1.
Traffic a7105_setup()
{
    Traffic t = {a7105::id_write(0x5475C52A)};
    append(t, a7105::table_writes({
        0xFF, 0x42, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21, 0x05, 0x00, 0x50,
        0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80, 0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F,
        0x13, 0xC3, 0x00, 0xFF, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00,
        0x01, 0x0F, 0xFF}));
    // standby; IF calibration (the desktop chip reads 0: done at once, no failure bit);
    // VCO calibration at PLL 0x00 and 0xA0; then transmit and standby
    append(t, {{0xA0}, {0x02, 0x01}, {0x42}, {0x42}, {0x62},
               {0x24, 0x13}, {0x26, 0x3B},
               {0x0F, 0x00}, {0x02, 0x02}, {0x42}, {0x42}, {0x65},
               {0x0F, 0xA0}, {0x02, 0x02}, {0x42}, {0x42}, {0x65},
               {0x25, 0x08}, {0x0B, 0x33}, {0x0C, 0x31}, {0xA0}});
    return t;
}

// Indexed by the "Tx Power" option, 0 to 7. The same table serves the set-up and the later power
// writes, so both expectations stay in step.
const uint8_t cc2500_power[8] = {0xC6, 0x97, 0x6E, 0x7F, 0xA9, 0xBB, 0xFE, 0xFF};

Traffic cc2500_setup(uint8_t channel, uint8_t power)
{
    // Register 0x0A is written twice: first with 0xCD from the fixed table, then with the chosen
    // channel, which is the value that counts. Tests that collect the writes to 0x0A therefore see
    // both. The single-byte entries at the end are command strobes.
    return {{0x16, 0x07}, {0x17, 0x30}, {0x1E, 0x87}, {0x1F, 0x6B}, {0x20, 0xF8}, {0x2A, 0x7F},
            {0x2B, 0x3F}, {0x0B, 0x09}, {0x0C, 0x00}, {0x0D, 0x5D}, {0x0E, 0x93}, {0x0F, 0xB1},
            {0x10, 0x2D}, {0x11, 0x20}, {0x12, 0x73}, {0x13, 0x22}, {0x14, 0xF8}, {0x0A, 0xCD},
            {0x15, 0x50}, {0x21, 0xB6}, {0x22, 0x10}, {0x18, 0x18}, {0x19, 0x1D}, {0x1A, 0x1C},
            {0x1B, 0xC7}, {0x1C, 0x00}, {0x1D, 0xB2}, {0x23, 0xEA}, {0x24, 0x0A}, {0x25, 0x00},
            {0x26, 0x11}, {0x29, 0x59}, {0x2C, 0x88}, {0x2D, 0x31}, {0x2E, 0x0B}, {0x07, 0x05},
            {0x08, 0x05}, {0x09, 0x43}, {0x06, 0xFF}, {0x04, 0x13}, {0x05, 0x18},
            {0x0A, channel},
            {0x00, 0x2F}, {0x02, 0x6F},                   // GDO2 low, GDO0 high: transmit
            {0x3E, cc2500_power[power]},
            {0x3B}, {0x3A}, {0x32}, {0x36}};
}

// RF_SETUP at 1 Mbps (0x07) with the power field: 100uW-1mW 0, 3-10mW 1, 30mW 2, above 3.
uint8_t nrf_rf_setup(uint8_t power)
{
    // Powers share field values, so eight options give four settings. Power 4 has field 1 and
    // gives 0x01 | 1 << 1 = 0x03; power 5 has field 2 and gives 0x05.
    static const uint8_t field[8] = {0, 0, 0, 1, 1, 2, 3, 3};
    return 0x01 | field[power] << 1;
}

Traffic nrf_setup(uint8_t channel, uint8_t power)
{
    // Register writes carry 0x20 | address, so 0x26 is register 6. It is written with 0x07 here
    // for the rate and again near the end with the chosen power, which makes two writes per
    // set-up.
    Traffic t = {{0x20, 0x0A}, {0x21, 0x3F}, {0x22, 0x3F}, {0x23, 0x03}, {0x24, 0x1A}, {0x27, 0x70},
                 {0x2C, 0xC3}, {0x2D, 0xC4}, {0x2E, 0xC5}, {0x2F, 0xC6},
                 {0x31, 0x10}, {0x32, 0x10}, {0x33, 0x10}, {0x34, 0x10}, {0x35, 0x10}, {0x36, 0x10},
                 {0x37, 0x00}, {0x3C, 0x3F},
                 {0x26, 0x07},                                   // 1 Mbps
                 {0x1D, 0xFF}, {0x50, 0x73}, {0x1D, 0xFF}, {0x3C, 0x3F}, {0x3D, 0x07}};
    append(t, radio::nrf::bank_switch(1, 0));                    // the desktop chip reads as a BK2421
    t.push_back({0x25, channel});
    t.push_back({0x26, nrf_rf_setup(power)});
    append(t, radio::nrf::tx_mode());
    return t;
}

// ------------------------------------------------ packets and power

Bytes test_packet(uint8_t count)
{
    // Byte 0 carries the count and the other 15 bytes stay 0. The count is eight bits wide, so
    // packet 256 carries 0 and packet 257 carries 1 again.
    Bytes p(16, 0);
    p[0] = count;
    return p;
}

// Gives the bytes that set the power outside the set-up. The CYRF6936 case begins with a read,
// because the register is changed rather than replaced; the read returns 0 here, so the value
// written back is the power alone.
Traffic power_write(int radio_choice, uint8_t power)
{
    switch (radio_choice) {
    case RADIO_CYRF: return {{0x03, 0x00}, {0x83, power}};       // read TX_CFG (0), write it back
    case RADIO_A7105: {
        // The last two entries are equal, so options 6 and 7 send the same byte on this chip.
        static const uint8_t tx_test[8] = {0x00, 0x01, 0x02, 0x04, 0x0D, 0x17, 0x1F, 0x1F};
        return {{0x28, tx_test[power]}};
    }
    case RADIO_CC2500: return {{0x3E, cc2500_power[power]}};
    default: return {{0x26, nrf_rf_setup(power)}};
    }
}

// Builds the traffic of one packet. The channel matters just for the A7105, which gets it after
// the payload and before the transmit strobe; the other chips keep the channel from the set-up.
Traffic packet_write(int radio_choice, uint8_t count, uint8_t channel)
{
    Bytes p = test_packet(count);
    Bytes burst;
    switch (radio_choice) {
    case RADIO_CYRF:
        // For the CYRF6936 the order is length, buffer clear, data, then go. The length byte 0x10
        // matches the 16 payload bytes, so a change of packet size has to be made in both places.
        burst = {0xA0};
        burst.insert(burst.end(), p.begin(), p.end());
        return {{0x81, 0x10}, {0x82, 0x40}, burst, {0x82, 0x80}};
    case RADIO_A7105:
        burst = {0xE0, 0x05};
        burst.insert(burst.end(), p.begin(), p.end());
        return {burst, {0x0F, channel}, {0xD0}};
    case RADIO_CC2500:
        // The transmit buffer is flushed before the burst and the transmit strobe follows it, so
        // one packet is in the buffer at a time.
        burst = {0x7F};
        burst.insert(burst.end(), p.begin(), p.end());
        return {{0x3B}, burst, {0x35}};
    default:
        burst = {0xA0};
        burst.insert(burst.end(), p.begin(), p.end());
        return {{0x27, 0x70}, {0xE1}, burst};
    }
}

// Translates a "Radio" option into the module number used by the fitting and reset helpers, so the
// two numberings need not agree.
const int chip_of[4] = {CYRF6936, A7105, CC2500, NRF24L01};

class TestRf : public ::testing::Test {
protected:
    // The records are filled before PROTOCOL_Load, which needs the protocol chosen. Capturing
    // starts last, so anything printed during the preparation stays out of the text that tests
    // compare.
    void SetUp() override
    {
        radio::reset();
        memset(&shown, 0, sizeof(shown));
        NOTIFY_Register(&recording);
        memset(&Transmitter, 0, sizeof(Transmitter));
        clear_model(1);
        Model.protocol = PROTOCOL_TESTRF;
        Model.num_channels = 6;
        MIXER_Init();
        PROTOCOL_Load(1);
        testing::internal::CaptureStdout();
    }
    // Stops the timer and removes the handler so that neither reaches the next test. The capture
    // has to be ended here in any case; its text is shown only after a failure, cut to 4000
    // characters.
    void TearDown() override
    {
        CLOCK_StopTimer();
        NOTIFY_Register(nullptr);
        std::string out = testing::internal::GetCapturedStdout();
        if (HasFailure())
            fprintf(stderr, "%s", out.substr(0, 4000).c_str());
    }
    // Reading the text ends the capture, so a new one is started at once. A second call then
    // returns just what was printed since the first, and TearDown still finds a capture to end.
    std::string printed()
    {
        std::string out = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return out;
    }
    void options(int radio_choice, int power, int channel, int rate_ms)
    {
        // A failed ASSERT leaves this helper but not the calling test, which carries on with the
        // failure recorded. The strings must match the option names of the protocol.
        ASSERT_TRUE(radio::set_option("Radio", radio_choice));
        ASSERT_TRUE(radio::set_option("Tx Power", power));
        ASSERT_TRUE(radio::set_option("RF Channel", channel));
        ASSERT_TRUE(radio::set_option("Rate(ms)", rate_ms));
    }
    Traffic start()
    {
        // Discards traffic left from earlier steps, so that the result holds the bytes of the
        // start alone.
        radio::take();
        TESTRF_Cmds(PROTOCMD_INIT);
        return bytes_of(radio::take());
    }
    // Runs the timer callback n times and returns the bytes sent. The delays the calls returned,
    // in microseconds, replace the contents of the vector if one is given.
    Traffic run(int n, std::vector<unsigned> *delays = nullptr)
    {
        radio::take();
        std::vector<unsigned> d = radio::call(n);
        if (delays)
            *delays = d;
        return bytes_of(radio::take());
    }
};

// ------------------------------------------------------------- set-up

struct ChipCase {
    const char *name;
    int radio_choice;
    uint8_t power, channel;
};

class TestRfChips : public TestRf, public ::testing::WithParamInterface<ChipCase> {
protected:
    Traffic expected_setup()
    {
        const ChipCase &c = GetParam();
        switch (c.radio_choice) {
        case RADIO_CYRF: return cyrf_setup(c.channel);
        case RADIO_A7105: return a7105_setup();
        case RADIO_CC2500: return cc2500_setup(c.channel, c.power);
        default: return nrf_setup(c.channel, c.power);
        }
    }
};

TEST_P(TestRfChips, StartSetsUpTheChosenChipAndArmsTheTimer)
{
    const ChipCase &c = GetParam();
    radio::fit_module(chip_of[c.radio_choice]);
    options(c.radio_choice, c.power, c.channel, 20);
    Traffic t = start();
    Traffic expect;
    // The nRF24L01 is reset by commands on the bus, so its reset shows in the traffic. The other
    // three are reset off the bus and are counted by radio::resets instead.
    if (c.radio_choice == RADIO_NRF)
        expect = radio::nrf::reset_traffic();    // the stop before the start resets the chip
    append(expect, expected_setup());
    EXPECT_EQ(t, expect);
    EXPECT_EQ(printed(), "TestRF: Proto: " + std::to_string(c.radio_choice) + "\n");
    EXPECT_TRUE(radio::timer_armed());
    EXPECT_EQ(radio::first_delay(), 20000u);
}

TEST_P(TestRfChips, FirstPacketWritesThePowerThenEveryPacketCarriesItsCount)
{
    const ChipCase &c = GetParam();
    radio::fit_module(chip_of[c.radio_choice]);
    options(c.radio_choice, c.power, c.channel, 20);
    start();
    // The power is expected once for three packets, even for the CC2500, whose set-up has already
    // sent it.
    Traffic expect = power_write(c.radio_choice, c.power);
    append(expect, packet_write(c.radio_choice, 1, c.channel));
    append(expect, packet_write(c.radio_choice, 2, c.channel));
    append(expect, packet_write(c.radio_choice, 3, c.channel));
    EXPECT_EQ(run(3), expect);
}

// The channels include both ends of the range, 1 and 85. The two nRF24L01 rows have neighbouring
// powers that fall on different fields, 1 and 2.
INSTANTIATE_TEST_SUITE_P(Chips, TestRfChips, ::testing::Values(
    ChipCase{"Cyrf6936", RADIO_CYRF, 5, 40},
    ChipCase{"A7105", RADIO_A7105, 7, 85},
    ChipCase{"Cc2500", RADIO_CC2500, 2, 1},
    ChipCase{"Cc2500FullPower", RADIO_CC2500, 7, 50},
    ChipCase{"Nrf24l01", RADIO_NRF, 4, 77},
    ChipCase{"Nrf24l01At30mW", RADIO_NRF, 5, 2}),
    [](const ::testing::TestParamInfo<ChipCase> &i) { return std::string(i.param.name); });

// ------------------------------------------------------------ cadence

TEST_F(TestRf, CountRunsToZeroAndThePowerIsWrittenAgainAtEachOne)
{
    radio::fit_module(CC2500);
    options(RADIO_CC2500, 3, 10, 20);
    start();
    std::vector<unsigned> d;
    // 258 calls take the eight-bit count past its wrap, with the count at 0 on the 256th packet
    // and at 1 and 2 on the last two.
    Traffic t = run(258, &d);
    EXPECT_EQ(d, std::vector<unsigned>(258, 20000));
    std::vector<Bytes> p = radio::bursts(t, 0x7F, 16);
    ASSERT_EQ(p.size(), 258u);
    for (int k = 0; k < 258; k++)
        EXPECT_EQ(p[k], test_packet((uint8_t)(k + 1))) << k;   // 1 .. 255, 0, 1, 2
    // the power before packet 1 and again before the next 1 (the 257th packet)
    EXPECT_EQ(radio::count(t, {0x3E, cc2500_power[3]}), 2);
    // Finds the second power write. It must come directly before the flush and burst of packet
    // 257, with 256 packets ahead of it.
    int again = radio::nrf::find(t, {0x3E, cc2500_power[3]}, 1);
    // Protects the indexing below from a search that found nothing.
    ASSERT_GT(again, 0);
    Bytes burst_257 = {0x7F};
    Bytes p257 = test_packet(1);
    burst_257.insert(burst_257.end(), p257.begin(), p257.end());
    EXPECT_EQ(t[again + 1], (Bytes{0x3B}));
    EXPECT_EQ(t[again + 2], burst_257);
    EXPECT_EQ(radio::bursts(Traffic(t.begin(), t.begin() + again), 0x7F, 16).size(), 256u);
}

struct RateCase {
    int rate_ms;
    unsigned period_us;
};
class TestRfRates : public TestRf, public ::testing::WithParamInterface<RateCase> {};

TEST_P(TestRfRates, OnePacketPerRate)
{
    radio::fit_module(NRF24L01);
    options(RADIO_NRF, 0, 30, GetParam().rate_ms);
    start();
    std::vector<unsigned> d;
    EXPECT_EQ(radio::nrf::payloads(run(4, &d)).size(), 4u);
    EXPECT_EQ(d, std::vector<unsigned>(4, GetParam().period_us));
}

// 5 and 50 are the ends of the allowed range; the callback must return the rate times 1000, on
// each of its four calls.
INSTANTIATE_TEST_SUITE_P(Rates, TestRfRates,
    ::testing::Values(RateCase{5, 5000}, RateCase{20, 20000}, RateCase{50, 50000}),
    [](const ::testing::TestParamInfo<RateCase> &i) { return std::to_string(i.param.rate_ms) + "ms"; });

// ------------------------------------------------------------ options

TEST_F(TestRf, OptionListNamesTheRadiosAndTheRanges)
{
    const char *const *opts = (const char *const *)TESTRF_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_EQ(PROTOCOL_OptionCount(opts), 4);
    ProtoOption o;
    ASSERT_TRUE(PROTOCOL_GetOption(opts, 0, &o));
    EXPECT_STREQ(o.name, "Radio");
    ASSERT_EQ(o.count, 4);
    EXPECT_FALSE(o.numeric);
    EXPECT_STREQ(o.values[0], "CYRF6936");
    EXPECT_STREQ(o.values[1], "A7105");
    EXPECT_STREQ(o.values[2], "CC2500");
    EXPECT_STREQ(o.values[3], "NRF24L01");
    struct { const char *name; int min, max; } numeric[3] = {
        {"Tx Power", 0, 7}, {"RF Channel", 1, 85}, {"Rate(ms)", 5, 50}};
    for (int i = 0; i < 3; i++) {
        // Option 0 is the list of radios, so the numeric options start at 1.
        ASSERT_TRUE(PROTOCOL_GetOption(opts, i + 1, &o));
        EXPECT_STREQ(o.name, numeric[i].name);
        EXPECT_TRUE(o.numeric);
        EXPECT_EQ(o.min, numeric[i].min);
        EXPECT_EQ(o.max, numeric[i].max);
    }
}

TEST_F(TestRf, HandEditedOptionsAreReadIntoTheirRanges)
{
    const char *const *opts = PROTOCOL_GetOptions();
    // Follows the order of the option list: 0 radio, 1 power, 2 channel, 3 rate. A number outside
    // its range is moved to the nearest end, so 200 becomes 85, and the lower-case line shows that
    // names and values match regardless of case.
    int16_t v[NUM_PROTO_OPTS] = {};
    EXPECT_EQ(CONFIG_ReadProtoOption(opts, v, "RF Channel", "200"), 1);
    EXPECT_EQ(v[2], 85);
    EXPECT_EQ(CONFIG_ReadProtoOption(opts, v, "Rate(ms)", "1"), 1);
    EXPECT_EQ(v[3], 5);
    EXPECT_EQ(CONFIG_ReadProtoOption(opts, v, "Tx Power", "-3"), 1);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(CONFIG_ReadProtoOption(opts, v, "radio", "cc2500"), 1);
    EXPECT_EQ(v[0], 2);
}

TEST_F(TestRf, OptionsOutsideTheirRangesAreTakenIntoThemWhenUsed)
{
    // A protocol change leaves every option 0: no channel 0 and no rate 0.
    radio::fit_module(CC2500);
    Model.proto_opts[0] = RADIO_CC2500;
    Traffic t = start();
    EXPECT_EQ(radio::writes_of(t, 0x0A), (Bytes{0xCD, 1}));       // channel 1
    std::vector<unsigned> d;
    run(1, &d);
    EXPECT_EQ(d[0], 5000u);                                        // 5 ms
    // Beyond the maxima: radio 3 (nRF24L01), power 7, channel 85, 50 ms.
    radio::fit_module(NRF24L01);
    // These values are written straight into the model, past the option helpers, so the limits
    // have to be applied by the protocol when it starts.
    Model.proto_opts[0] = 9;
    Model.proto_opts[1] = 12;
    Model.proto_opts[2] = 300;
    Model.proto_opts[3] = 900;
    t = start();
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{85}));
    // The first 0x07 sets the rate; the second comes from power 12 limited to 7, whose field 3
    // gives 0x01 | 3 << 1 = 0x07.
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06), (Bytes{0x07, 0x07}));
    run(1, &d);
    EXPECT_EQ(d[0], 50000u);
}

TEST_F(TestRf, ChangedOptionRestartsTheTestOnTheNewChannel)
{
    radio::fit_module(CYRF6936);
    options(RADIO_CYRF, 2, 10, 10);
    start();
    run(3);
    ASSERT_TRUE(radio::set_option("RF Channel", 60));
    radio::take();
    TESTRF_Cmds(PROTOCMD_SETOPTIONS);
    EXPECT_EQ(bytes_of(radio::take()), cyrf_setup(60));
    // One reset belongs to the first start and one to the restart after the option change.
    EXPECT_EQ(radio::resets(CYRF6936), 2);                         // each start stops first
    Traffic expect = power_write(RADIO_CYRF, 2);                    // the count starts again
    append(expect, packet_write(RADIO_CYRF, 1, 60));
    EXPECT_EQ(run(1), expect);
}

// --------------------------------------------------- missing chip, stop

TEST_F(TestRf, ChipNotFittedRaisesTheMissingModuleDialogAndSendsNothing)
{
    radio::fit_module(CYRF6936);
    // A different chip is fitted from the one chosen, which shows that the protocol looks for the
    // chosen chip and not for just any module.
    options(RADIO_CC2500, 7, 10, 20);
    Traffic t = start();
    EXPECT_TRUE(t.empty());                           // the stop: the CYRF6936 reset is off the bus
    EXPECT_EQ(radio::resets(CYRF6936), 1);
    EXPECT_EQ(radio::resets(CC2500), 0);
    // The start message is missing as well, so the check for the chip comes before it is printed.
    EXPECT_EQ(printed(), "");
    EXPECT_FALSE(radio::timer_armed());
    ASSERT_EQ(shown.module_dialogs, 1);
    EXPECT_STREQ(shown.missing[CC2500], "CC2500");
    for (int m = 0; m < TX_MODULE_LAST; m++) {
        if (m != CC2500) {
            EXPECT_EQ(shown.missing[m], nullptr) << m;
        }
    }
}

TEST_F(TestRf, ChipNotFittedThroughTheFrameworkLeavesTheProtocolSilent)
{
    options(RADIO_NRF, 0, 10, 20);     // no module fitted at all
    PROTOCOL_Init(1);
    // The framework counts the protocol as started although no timer runs, so the state alone does
    // not tell whether packets are being sent.
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_LOADED | PROTOSTATE_STARTED);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(shown.module_dialogs, 1);
    // The module name has a lower-case l, unlike "NRF24L01" in the option list, and this
    // comparison is case-sensitive.
    EXPECT_STREQ(shown.missing[NRF24L01], "NRF24l01");
    EXPECT_TRUE(radio::take().empty());
    // Ends the started state that PROTOCOL_Init left behind.
    PROTOCOL_DeInit();
}

TEST_F(TestRf, StopResetsEveryFittedChip)
{
    // Relies on the module numbers from CYRF6936 to NRF24L01 being consecutive.
    for (int m = CYRF6936; m <= NRF24L01; m++)
        radio::fit_module(m);
    options(RADIO_A7105, 1, 10, 20);
    start();
    run(2);
    EXPECT_EQ(TESTRF_Cmds(PROTOCMD_DEINIT), 0u);
    EXPECT_FALSE(radio::timer_armed());
    // The A7105 was the chip in use, yet the nRF24L01 is reset too, because the stop covers the
    // fitted chips and not just the chosen one.
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
    for (int m : {CYRF6936, A7105, CC2500})
        EXPECT_EQ(radio::resets(m), 2) << m;          // at the start and at the stop
}

TEST_F(TestRf, StopLeavesChipsThatAreNotFittedAlone)
{
    radio::fit_module(A7105);
    // The stop is sent without a start before it and must still work, resetting the one fitted
    // chip once.
    EXPECT_EQ(TESTRF_Cmds(PROTOCMD_DEINIT), 0u);
    EXPECT_TRUE(radio::take().empty());               // no nRF24L01 reset on the bus
    EXPECT_EQ(radio::resets(A7105), 1);
    EXPECT_EQ(radio::resets(CYRF6936), 0);
    EXPECT_EQ(radio::resets(CC2500), 0);
}

TEST_F(TestRf, CommandsAnswerTheTestsFacts)
{
    EXPECT_EQ(TESTRF_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(TESTRF_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(TESTRF_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    EXPECT_EQ((intptr_t)TESTRF_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ(TESTRF_Cmds(PROTOCMD_CURRENT_ID), 0u);
    EXPECT_EQ(TESTRF_Cmds(PROTOCMD_RESET), 0u);
    EXPECT_EQ(PROTOCOL_HasModule(PROTOCOL_TESTRF), 1);
}

TEST_F(TestRf, BindStartsTheTestLikeInit)
{
    radio::fit_module(A7105);
    options(RADIO_A7105, 0, 10, 20);
    radio::take();
    TESTRF_Cmds(PROTOCMD_BIND);
    // No reset bytes come first, as no nRF24L01 is fitted.
    EXPECT_EQ(bytes_of(radio::take()), a7105_setup());
    EXPECT_TRUE(radio::timer_armed());
}

// ------------------------------------------------------ headless handset

TEST(TestRfHandset, TestModelKeysTheCc2500WithItsPacketEvery10ms)
{
    // Options are given by name as in a model file, so this also covers the path from text to
    // option values; CC2500 becomes 2 in the printed line.
    const std::string model =
        "name=RF test\n[radio]\nprotocol=TESTRF\nnum_channels=6\n"
        "[protocol_opts]\nRadio=CC2500\nTx Power=7\nRF Channel=42\nRate(ms)=10\n\n"
        "[safety]\nAIL=zero\n";
    HeadlessRun r = RunModelHeadless(model, "trace-spi trace.txt\nwait 1500\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("TestRF: Proto: 2\n"), std::string::npos) << r.out;
    int stray = 0;
    // Keeps the lines of the CC2500 and counts those that do not belong, which must be none.
    std::vector<radio::TraceLine> trace =
        radio::chip_trace(radio::read_trace(ReadFile(r.dir + "/trace.txt")), "CC2500", &stray);
    EXPECT_EQ(stray, 0);
    Traffic setup = cc2500_setup(42, 7);
    // Has to stop the test if the trace is too short, since the loop below reads as many lines as
    // the set-up has.
    ASSERT_GT(trace.size(), setup.size());
    Traffic head;
    for (size_t i = 0; i < setup.size(); i++)
        head.push_back(trace[i].bytes);
    EXPECT_EQ(head, setup);
    std::vector<unsigned> times;
    std::vector<Bytes> packets;
    for (const auto &t : trace) {
        // A packet is the burst command and 16 payload bytes, 17 in all; the command is dropped
        // before comparing.
        if (t.bytes.size() == 17 && t.bytes[0] == 0x7F) {
            times.push_back(t.ms);
            packets.push_back(Bytes(t.bytes.begin() + 1, t.bytes.end()));
        }
    }
    // At 10 ms a packet, 1500 ms leaves room for about 150, so more than 50 allows for the time
    // the handset needs to start.
    ASSERT_GT(packets.size(), 50u);
    for (size_t k = 0; k < packets.size(); k++)
        EXPECT_EQ(packets[k], test_packet((uint8_t)(k + 1))) << k;
    for (size_t k = 1; k < times.size(); k++)
        EXPECT_EQ(times[k] - times[k - 1], 10u) << k;
}

}  // namespace
