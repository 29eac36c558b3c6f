// Telemetry store: reading rules, names, texts in the user's units,
// freshness and the model's alarms.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "radio/radio_kit.h"
#include "target/common/emu/clock.h"
#include "telemetry.h"
#include "notify.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"

// Checks the telemetry store by writing its global records directly and reading them back through
// the TELEMETRY functions. The fixture zeroes the transmitter record, clears the model and resets
// the emulated clock, so time moves only when a test advances it. Two parameter tables cover value
// texts and alarm thresholds. The freshness and alarm tests mark a value as updated, call
// TELEMETRY_Alarm and step the clock, in that order, while a registered handler logs page requests
// in a vector shared through the fixture.
static std::vector<uint32_t> alarm_pages;   // times the alarm page reaction was asked for
// Stands in for the telemetry page's reaction: no pages run here.
static void record_alarm_page() { alarm_pages.push_back(CLOCK_getms()); }
// The initialiser is positional: the alarm page reaction is the seventh slot, so a handler added
// to or moved within NotifyHandlers must be matched here.
static const NotifyHandlers recording_notify = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, record_alarm_page, nullptr,
};

class Telem : public ::testing::Test {
protected:
    // Order matters where one step overwrites another: the page log is emptied before the handler
    // that fills it is registered, and the alert interval is set after the memset that would wipe
    // it.
    void SetUp() override
    {
        radio::reset();   // the clock at 1000 ms, not ticking
        alarm_pages.clear();
        NOTIFY_Register(&recording_notify);
        memset(&Transmitter, 0, sizeof(Transmitter));
        Transmitter.telem_alert_interval = 15;
        clear_model(1);
        TELEMETRY_Init();
    }
    // The buffer lives on this stack frame, so the result is returned as a std::string, which
    // copies the characters before the buffer goes away.
    static std::string text(unsigned id, int32_t value)
    {
        char buf[TELEM_STR_LEN];
        return TELEMETRY_GetValueStrByValue(buf, id, value);
    }
    static std::string name(unsigned id)
    {
        char buf[TELEM_STR_LEN];
        return TELEMETRY_Name(buf, id);
    }
    static std::string short_name(unsigned id)
    {
        char buf[TELEM_STR_LEN];
        return TELEMETRY_ShortName(buf, id);
    }
};

struct TextCase {
    const char *name;
    int family;
    unsigned id;
    int32_t value;
    // Holds the unit flags; 0 selects Celsius and metres, TELEMUNIT_FAREN and TELEMUNIT_FEET
    // switch to the other texts.
    uint8_t units;       // Transmitter.telem
    const char *text;
};

class TelemText : public Telem, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TelemText, ValueTextFollowsTheFamilyAndUnits)
{
    const TextCase &c = GetParam();
    // The family has to be set before the text is asked for, because the same id number can mean a
    // different value in another family.
    TELEMETRY_SetType(c.family);
    Transmitter.telem = c.units;
    EXPECT_EQ(text(c.id, c.value), c.text);
}

// Raw scales differ by family. DSM volts are hundredths and keep three digits, so 1234 gives
// 12.3V. FrSky volts are hundredths cut to one decimal, so 1326 gives 13.2V and is not rounded up.
// Vuze temperatures carry an offset of 20: raw 45 is 25C, and 25 * 9 / 5 + 32 is 77F. Positions
// are thousandths of an arc second, so 3600000 is one degree. GPS speed is in mm/s: 10000 is 10
// m/s, or 36 km/h.
INSTANTIATE_TEST_SUITE_P(Table, TelemText, ::testing::Values(
    TextCase{"DsmVoltsThreeDigits", TELEM_DSM, TELEM_DSM_FLOG_VOLT1, 345, 0, "3.45V"},
    TextCase{"DsmVoltsFourDigitsDropOne", TELEM_DSM, TELEM_DSM_FLOG_VOLT1, 1234, 0, "12.3V"},
    TextCase{"DsmVoltsFiveDigitsDropTwo", TELEM_DSM, TELEM_DSM_FLOG_VOLT1, 12345, 0, "123V"},
    TextCase{"DsmVoltsZero", TELEM_DSM, TELEM_DSM_FLOG_VOLT1, 0, 0, "0V"},
    TextCase{"DsmAmps", TELEM_DSM, TELEM_DSM_AMPS1, 100, 0, "19.6A"},
    TextCase{"DsmTempNegative", TELEM_DSM, TELEM_DSM_FLOG_TEMP1, -5, 0, "-5C"},
    TextCase{"DsmTempFahrenheit", TELEM_DSM, TELEM_DSM_FLOG_TEMP1, 100, TELEMUNIT_FAREN, "212F"},
    TextCase{"DsmAltitudeMetres", TELEM_DSM, TELEM_DSM_ALTITUDE, 1000, 0, "100m"},
    TextCase{"DsmAltitudeFeet", TELEM_DSM, TELEM_DSM_ALTITUDE, 1000, TELEMUNIT_FEET, "328'"},
    TextCase{"DsmGForce", TELEM_DSM, TELEM_DSM_GFORCE_Z, -150, 0, "-1.50g"},
    TextCase{"VuzeVolts", TELEM_VUZE, TELEM_VUZE_VOLT1, 123, 0, "12.3V"},
    TextCase{"VuzeTempOffsetBy20", TELEM_VUZE, TELEM_VUZE_TEMP1, 45, 0, "25C"},
    TextCase{"VuzeTempFahrenheit", TELEM_VUZE, TELEM_VUZE_TEMP1, 45, TELEMUNIT_FAREN, "77F"},
    TextCase{"VuzeRpm", TELEM_VUZE, TELEM_VUZE_RPM1, 12000, 0, "12000"},
    TextCase{"FrskyRssi", TELEM_FRSKY, TELEM_FRSKY_RSSI, 42, 0, "42d"},
    TextCase{"FrskyVolts", TELEM_FRSKY, TELEM_FRSKY_VOLT1, 1326, 0, "13.2V"},
    TextCase{"FrskyUnnamedHasNoText", TELEM_FRSKY, 7, 5, 0, ""},
    TextCase{"HeadingOneDecimalNegative", TELEM_VUZE, TELEM_GPS_HEADING, -5, 0, "-0.5"},
    TextCase{"SatCount", TELEM_VUZE, TELEM_GPS_SATCOUNT, 7, 0, "7"},
    TextCase{"LatitudeSouth", TELEM_VUZE, TELEM_GPS_LAT, -3600000, 0, "S   1\xc2\xb0 00' 00.000\""},
    TextCase{"LongitudeEast", TELEM_DSM, TELEM_GPS_LONG, 12 * 3600000 + 30 * 60000 + 27402, 0,
             "E  12\xc2\xb0 30' 27.402\""},
    TextCase{"GpsAltitudeFeet", TELEM_VUZE, TELEM_GPS_ALT, 1000000, TELEMUNIT_FEET, " 3280.000ft"},
    TextCase{"GpsAltitudeBelowZero", TELEM_VUZE, TELEM_GPS_ALT, -1500, 0, "-1.500m"},
    TextCase{"GpsSpeedKmh", TELEM_VUZE, TELEM_GPS_SPEED, 10000, 0, "36.000km/h"},
    TextCase{"GpsSpeedMph", TELEM_VUZE, TELEM_GPS_SPEED, 10000, TELEMUNIT_FEET, "22.370mph"}),
    [](const ::testing::TestParamInfo<TextCase> &i) { return std::string(i.param.name); });

TEST_F(Telem, GpsTimeIsAlwaysReadFromTheRecord)
{
    // The record packs the time into one word: seconds from bit 0, minutes from bit 6, hours from
    // 12, day from 17, month from 22 and years since 2000 from 26. The text call below passes 0 as
    // its value, so a correct text proves that this argument is ignored.
    Telemetry.gps.time = 24u << 26 | 12u << 22 | 25u << 17 | 9u << 12 | 34u << 6 | 56u;
    EXPECT_EQ(text(TELEM_GPS_TIME, 0), " 9:34:56 2024-12-25");
}

TEST_F(Telem, VuzeTemperatureWithoutSensorReadsZero)
{
    // A stored 255 marks an absent sensor. The underscore getter reports that as 0xFFFF, while the
    // public getter turns it into 0. No family is chosen here, so the test relies on the one in
    // force after TELEMETRY_Init.
    Telemetry.value[TELEM_VUZE_TEMP2] = 255;
    EXPECT_EQ(_TELEMETRY_GetValue(&Telemetry, TELEM_VUZE_TEMP2), 0xFFFF);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_VUZE_TEMP2), 0);
    char buf[TELEM_STR_LEN];
    // With the usual offset of 20 a raw 0 would read as -20C, so the text 0C shows that the offset
    // is not applied to a missing sensor.
    EXPECT_STREQ(TELEMETRY_GetValueStr(buf, TELEM_VUZE_TEMP2), "0C");
    Telemetry.value[TELEM_VUZE_TEMP1] = 200;
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_VUZE_TEMP1), 200);
}

TEST_F(Telem, DsmSignedValuesReadAsSixteenBits)
{
    TELEMETRY_SetType(TELEM_DSM);
    // Read as a signed 16-bit number, 0xFFF6 is 65526 - 65536 = -10, and likewise 0xFF00 is -256.
    // The RPM value 40000 is also above 32767 but must stay positive, so the sign is decided per
    // id.
    Telemetry.value[TELEM_DSM_FLOG_TEMP1] = 0xFFF6;
    Telemetry.value[TELEM_DSM_VARIO_CLIMBRATE6] = 0xFF00;
    Telemetry.value[TELEM_DSM_FLOG_RPM1] = 40000;
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_TEMP1), -10);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_VARIO_CLIMBRATE6), -256);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_RPM1), 40000);
    Telemetry.value[TELEM_DSM_AIRSPEED] = 0x7FFF;     // low 15 bits all set: no reading
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_AIRSPEED), 0);
}

TEST_F(Telem, FamilySetsCapabilitiesAndSourceCount)
{
    // Seeds a bit that belongs to no family, to show that TELEMETRY_SetType leaves it alone.
    Telemetry.capabilities = 0x80;
    TELEMETRY_SetType(TELEM_DSM);
    EXPECT_EQ(TELEMETRY_Type(), TELEM_DSM);
    EXPECT_EQ(TELEMETRY_GetNumTelemSrc(), 28);
    TELEMETRY_SetType(TELEM_FRSKY);
    EXPECT_EQ(TELEMETRY_Type(), TELEM_FRSKY);
    EXPECT_EQ(TELEMETRY_GetNumTelemSrc(), 5);
    TELEMETRY_SetType(TELEM_VUZE);
    EXPECT_EQ(TELEMETRY_Type(), TELEM_VUZE);
    EXPECT_EQ(TELEMETRY_GetNumTelemSrc(), 9);
    // Exact equality checks two things: the seeded bit survived three changes of family, and
    // nothing set for DSM or FrSky is left behind.
    EXPECT_EQ(Telemetry.capabilities, 0x80);
}

TEST_F(Telem, NamesAndRangesByFamily)
{
    EXPECT_EQ(short_name(0), "None");
    EXPECT_EQ(short_name(TELEM_VUZE_VOLT1), "Volt1");
    EXPECT_EQ(name(TELEM_VUZE_VOLT1), "TelemV1");
    EXPECT_EQ(name(TELEM_VUZE_RPM2), "TelemRPM2");
    // Id 10 lies past the nine Vuze sources and is not a GPS id, so its name is empty.
    EXPECT_EQ(short_name(10), "");
    EXPECT_EQ(short_name(TELEM_GPS_LAT), "Latitude");
    EXPECT_EQ(name(TELEM_GPS_HEADING), "Heading");
    // The range is given in displayed degrees, after the offset of 20, so a raw 0 is the minimum
    // of -20.
    EXPECT_EQ(TELEMETRY_GetMinValue(TELEM_VUZE_TEMP1), -20);
    EXPECT_EQ(TELEMETRY_GetMaxValue(TELEM_VUZE_TEMP1), 220);
    EXPECT_EQ(TELEMETRY_GetMaxValue(TELEM_VUZE_RPM1), 30600);

    TELEMETRY_SetType(TELEM_DSM);
    EXPECT_EQ(short_name(TELEM_DSM_FLOG_VOLT1), "RxV");
    EXPECT_EQ(name(TELEM_DSM_FLOG_VOLT1), "Volt1");
    EXPECT_EQ(name(TELEM_DSM_FLOG_VOLT2), "Volt2");
    EXPECT_EQ(short_name(TELEM_DSM_GFORCE_X), "g -> X");
    EXPECT_EQ(short_name(TELEM_DSM_VARIO_CLIMBRATE6), "Var.CR6");
    EXPECT_EQ(TELEMETRY_GetMaxValue(TELEM_DSM_VARIO_CLIMBRATE6), 250);
    EXPECT_EQ(TELEMETRY_GetMinValue(TELEM_DSM_AMPS1), -762);
    EXPECT_EQ(short_name(36), "");
    EXPECT_EQ(TELEMETRY_GetMaxValue(36), 0);

    TELEMETRY_SetType(TELEM_FRSKY);
    EXPECT_EQ(name(TELEM_FRSKY_RSSI), "TelemRSSI");
    EXPECT_EQ(short_name(TELEM_FRSKY_LRSSI), "LRSSI");
    // A FrSky id beyond the five counted sources still gets a made-up short name, but its maximum
    // of 0 leaves it no range.
    EXPECT_EQ(short_name(6), "FrST6");
    EXPECT_EQ(TELEMETRY_GetMaxValue(6), 0);
    EXPECT_EQ(TELEMETRY_GetMaxValue(TELEM_FRSKY_VOLT2), 8538);
}

// Calls the alarm logic every 100 ms for ms milliseconds; fresh writes value to id first.
static void run_alarms(uint32_t ms, int fresh_id = 0, int32_t value = 0)
{
    // For 1200 ms this makes 12 calls, at offsets 0 to 1100, and leaves the clock 1200 ms later.
    // The value is written before the alarm call so that the call sees it as fresh.
    for (uint32_t t = 0; t < ms; t += 100) {
        // Id 0 is the "None" source, so it can stand for "write nothing" and let values grow old.
        if (fresh_id) {
            Telemetry.value[fresh_id] = value;
            TELEMETRY_SetUpdated(fresh_id);
        }
        TELEMETRY_Alarm();
        radio::advance_ms(100);
    }
}

TEST_F(Telem, ValuesStayFreshForOneWholeWindowAfterTheirLastWrite)
{
    TELEMETRY_SetUpdated(TELEM_VUZE_VOLT2);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_VUZE_VOLT2));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_ANY_UPDATED));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_VUZE_VOLT1));
    run_alarms(5000);                       // first window: moved to the previous window
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_VUZE_VOLT2));
    run_alarms(5000);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_VUZE_VOLT2));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_ANY_UPDATED));
}

struct AlarmCase {
    const char *name;
    uint8_t at_or_below;
    int32_t value;
    int sounds;
};

class TelemAlarm : public Telem, public ::testing::WithParamInterface<AlarmCase> {};

TEST_P(TelemAlarm, ThresholdDirectionDecides)
{
    const AlarmCase &c = GetParam();
    Model.telem_alarm[2] = TELEM_VUZE_VOLT1;
    Model.telem_alarm_val[2] = 105;
    // Bit i of the flags belongs to alarm slot i, so slot 2 uses 1 << 2; a clear bit means the
    // alarm sounds above the threshold.
    Model.telem_flags = c.at_or_below ? 1 << 2 : 0;
    run_alarms(1200, TELEM_VUZE_VOLT1, c.value);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1), c.sounds);
}

// The cases sit on both sides of the threshold of 105: equality belongs to the at-or-below
// direction, and the other direction needs at least 106.
INSTANTIATE_TEST_SUITE_P(Table, TelemAlarm, ::testing::Values(
    AlarmCase{"AtOrBelowSoundsAtThreshold", 1, 105, 1},
    AlarmCase{"AtOrBelowQuietAbove", 1, 106, 0},
    AlarmCase{"AboveSoundsAbove", 0, 106, 1},
    AlarmCase{"AboveQuietAtThreshold", 0, 105, 0}),
    [](const ::testing::TestParamInfo<AlarmCase> &i) { return std::string(i.param.name); });

TEST_F(Telem, AlarmWhoseValueStopsArrivingIsForgottenWithinTenSeconds)
{
    Model.telem_alarm[0] = TELEM_VUZE_VOLT1;
    Model.telem_alarm_val[0] = 100;
    run_alarms(1200, TELEM_VUZE_VOLT1, 150);
    // Without this assertion the final check for 0 would also pass if the alarm had never sounded.
    ASSERT_EQ(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1), 1);
    run_alarms(10800);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1), 0);
}

TEST_F(Telem, MutedAlarmComparesAgainstTheValueWhenMuted)
{
    Model.telem_alarm[1] = TELEM_VUZE_VOLT1;
    Model.telem_alarm_val[1] = 100;
    run_alarms(1200, TELEM_VUZE_VOLT1, 150);
    ASSERT_EQ(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1), 1);
    TELEMETRY_MuteAlarm();
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1), 0);
    // 150 is still above the limit of 100, yet the alarm stays quiet because the distance from the
    // muted value of 150 is 0. At 251 the distance is 101, which exceeds 100.
    run_alarms(1200, TELEM_VUZE_VOLT1, 150);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1), 0);
    run_alarms(1200, TELEM_VUZE_VOLT1, 150 + 101);   // 101 above the muted value
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1), 1);
    TELEMETRY_ResetAlarm(1);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1), 0);
}

TEST_F(Telem, AnnouncementsAreSpacedByTheAlertInterval)
{
    Transmitter.telem_alert_interval = 2;
    for (int i = 3; i <= 4; i++) {           // alarms 4 and 5 also ask the page to react
        Model.telem_alarm[i] = TELEM_VUZE_VOLT1 + (i - 3);
        Model.telem_alarm_val[i] = 10;
    }
    for (int t = 0; t < 100; t++) {
        // Both values are refreshed by hand in this loop because run_alarms keeps just one id
        // fresh.
        Telemetry.value[TELEM_VUZE_VOLT1] = Telemetry.value[TELEM_VUZE_VOLT2] = 50;
        TELEMETRY_SetUpdated(TELEM_VUZE_VOLT1);
        TELEMETRY_SetUpdated(TELEM_VUZE_VOLT2);
        TELEMETRY_Alarm();
        radio::advance_ms(100);
    }
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1), 1);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT2), 1);
    // The loop covers 10 s, so an interval of 2 s leaves room for at most five announcements
    // although two alarms are active. The lower bound also keeps the spacing check below from
    // passing on an empty list.
    ASSERT_GE(alarm_pages.size(), 4u);
    EXPECT_LE(alarm_pages.size(), 5u);
    for (size_t k = 1; k < alarm_pages.size(); k++)
        EXPECT_GE(alarm_pages[k] - alarm_pages[k - 1], 2000u);
}

TEST_F(Telem, AlarmsRestWhileTheProtocolsTelemetryIsOff)
{
    memset(&Transmitter.module_enable, 0, sizeof(Transmitter.module_enable));
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBB;
    Model.protocol = PROTOCOL_VUZE;
    Model.proto_opts[0] = 1;                 // "Off"
    PROTOCOL_Load(0);
    Model.telem_alarm[0] = TELEM_VUZE_VOLT1;
    Model.telem_alarm_val[0] = 10;
    run_alarms(1200, TELEM_VUZE_VOLT1, 50);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1), 0);
    // The option changes without loading the protocol again, so the alarm logic has to look at the
    // telemetry state as it runs.
    Model.proto_opts[0] = 0;                 // "On"
    run_alarms(1200, TELEM_VUZE_VOLT1, 50);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_VUZE_VOLT1), 1);
}
