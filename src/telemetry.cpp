// Telemetry store: the values the protocols write, their names and texts in
// the user's units, the freshness window and the model's six alarms.
#include <string.h>
#include "telemetry.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "protocol/protocol.h"
#include "misc.h"
#include "target/common/filesystems/tfp_printf.h"
#include "target/common/emu/clock.h"
#include "music.h"
#include "notify.h"

// Stores the telemetry readings for three sensor families plus GPS, turns them into text and runs
// the alarms. The capability bits pick the family, and the family picks the table that gives an
// identifier its name, range, scale and unit, so the same identifier means different things under
// different families. Writers mark a value with TELEMETRY_SetUpdated; TELEMETRY_Alarm ages those
// marks and checks one alarm slot per call, so it must be called repeatedly. Call TELEMETRY_Init
// before TELEMETRY_SetType, because it clears the capability bits too.
TelemetryRecord Telemetry;

// Update marks live for the current window and the one after it, so with frequent TELEMETRY_Alarm
// calls a value stays fresh for roughly 5 to 10 seconds after its last update.
#define FRESH_WINDOW_MS  5000
#define ALARM_CHECK_MS   500
#define MUTE_BELOW       256     // mute offset of an "at or below" alarm

// Alarm announcement unit codes.
enum { UNIT_NONE = 0, UNIT_CELSIUS = 2, UNIT_VOLTS = 3, UNIT_RPM = 4, UNIT_AMPS = 5, UNIT_METRES = 6, UNIT_G = 7 };

// How a value becomes text.
enum { TXT_NUMBER, TXT_TEMP, TXT_VUZE_TEMP, TXT_ALTITUDE, TXT_AMPS, TXT_NONE };

// One row describes one identifier of a family. Values are fixed-point integers, and decimals says
// how many of their digits follow the point.
struct TelemInfo {
    const char *name;
    const char *long_name;     // null: same as name
    // Limits use the same scaling as decimals: 2 to 999 with one decimal is 0.2 to 99.9.
    int32_t min;
    int32_t max;
    uint8_t text;
    uint8_t decimals;
    char unit;
    uint8_t alarm_unit;
    uint8_t alarm_decimals;
};

// Rows are looked up by identifier, so their order must match the TELEM_VUZE identifiers, with row
// 0 for no source. The other two family tables follow the same rule.
static const TelemInfo vuze_info[TELEM_VUZE_LAST] = {
    { "None", nullptr, 0, 0, TXT_NONE, 0, 0, UNIT_NONE, 0 },
    { "Volt1", "TelemV1", 2, 999, TXT_NUMBER, 1, 'V', UNIT_VOLTS, 1 },
    { "Volt2", "TelemV2", 2, 999, TXT_NUMBER, 1, 'V', UNIT_VOLTS, 1 },
    { "Volt3", "TelemV3", 2, 999, TXT_NUMBER, 1, 'V', UNIT_VOLTS, 1 },
    { "Temp1", "TelemT1", -20, 220, TXT_VUZE_TEMP, 0, 'C', UNIT_CELSIUS, 0 },
    { "Temp2", "TelemT2", -20, 220, TXT_VUZE_TEMP, 0, 'C', UNIT_CELSIUS, 0 },
    { "Temp3", "TelemT3", -20, 220, TXT_VUZE_TEMP, 0, 'C', UNIT_CELSIUS, 0 },
    { "Temp4", "TelemT4", -20, 220, TXT_VUZE_TEMP, 0, 'C', UNIT_CELSIUS, 0 },
    { "RPM1", "TelemRPM1", 120, 30600, TXT_NUMBER, 0, 0, UNIT_RPM, 0 },
    { "RPM2", "TelemRPM2", 120, 30600, TXT_NUMBER, 0, 0, UNIT_RPM, 0 },
};

#define G_FORCE(n) { n, nullptr, -4000, 4000, TXT_NUMBER, 2, 'g', UNIT_G, 2 }
// The limit has one implied decimal, so a max of 25 means 2.5 m.
#define CLIMB(n, max) { n, nullptr, 0, max, TXT_ALTITUDE, 1, 'm', UNIT_METRES, 1 }
static const TelemInfo dsm_info[TELEM_DSM_LAST] = {
    { "None", nullptr, 0, 0, TXT_NONE, 0, 0, UNIT_NONE, 0 },
    { "FadesA", nullptr, 0, 999, TXT_NUMBER, 0, 0, UNIT_NONE, 0 },
    { "FadesB", nullptr, 0, 999, TXT_NUMBER, 0, 0, UNIT_NONE, 0 },
    { "FadesL", nullptr, 0, 999, TXT_NUMBER, 0, 0, UNIT_NONE, 0 },
    { "FadesR", nullptr, 0, 999, TXT_NUMBER, 0, 0, UNIT_NONE, 0 },
    { "Loss", nullptr, 0, 999, TXT_NUMBER, 0, 0, UNIT_NONE, 0 },
    { "Holds", nullptr, 0, 999, TXT_NUMBER, 0, 0, UNIT_NONE, 0 },
    { "RxV", "Volt1", 0, 800, TXT_NUMBER, 2, 'V', UNIT_VOLTS, 2 },
    { "Bat", "Volt2", 0, 6000, TXT_NUMBER, 2, 'V', UNIT_VOLTS, 2 },
    { "RPM", nullptr, 200, 65500, TXT_NUMBER, 0, 0, UNIT_RPM, 0 },
    { "Temp", nullptr, -40, 538, TXT_TEMP, 0, 'C', UNIT_CELSIUS, 1 },
    { "Amps", nullptr, -762, 762, TXT_AMPS, 1, 'A', UNIT_AMPS, 1 },
    { "AirSpd", nullptr, 0, 999, TXT_NUMBER, 0, 0, UNIT_NONE, 0 },
    { "Alt.", nullptr, 0, 65500, TXT_ALTITUDE, 1, 'm', UNIT_METRES, 1 },
    { "Alt.max", nullptr, 0, 65500, TXT_ALTITUDE, 1, 'm', UNIT_METRES, 1 },
    G_FORCE("g -> X"), G_FORCE("g -> Y"), G_FORCE("g -> Z"),
    G_FORCE("g max X"), G_FORCE("g max Y"), G_FORCE("g max Z"), G_FORCE("g min Z"),
    { "Var.Alt", nullptr, 0, 65500, TXT_ALTITUDE, 1, 'm', UNIT_METRES, 1 },
    CLIMB("Var.CR1", 25), CLIMB("Var.CR2", 50), CLIMB("Var.CR3", 100),
    CLIMB("Var.CR4", 150), CLIMB("Var.CR5", 200), CLIMB("Var.CR6", 250),
};
#undef G_FORCE
#undef CLIMB

static const TelemInfo frsky_info[TELEM_FRSKY_LAST] = {
    { "None", nullptr, 0, 0, TXT_NONE, 0, 0, UNIT_NONE, 0 },
    { "RSSI", "TelemRSSI", 0, 60000, TXT_NUMBER, 0, 'd', UNIT_NONE, 0 },
    { "Volt1", "TelemV1", 0, 1326, TXT_NUMBER, 2, 'V', UNIT_VOLTS, 2 },
    { "Volt2", "TelemV2", 0, 8538, TXT_NUMBER, 2, 'V', UNIT_VOLTS, 2 },
    { "LQI", "LQI", 0, 127, TXT_NUMBER, 0, 0, UNIT_NONE, 0 },
    { "LRSSI", "LRSSI", 0, 255, TXT_NUMBER, 0, 'd', UNIT_NONE, 0 },
};

// Indexed by identifier minus TELEM_GPS_LAT, so the order here must follow the GPS identifiers.
static const char *const gps_names[] = {
    "Latitude", "Longitude", "Altitude", "Speed", "Time", "SatCount", "Heading",
};

static int is_gps(unsigned id) { return id >= TELEM_GPS_LAT && id <= TELEM_GPS_HEADING; }

// The identifier's row in the current family, or null.
static const TelemInfo *info(unsigned id)
{
    // GPS identifiers have no rows in these tables, so callers test is_gps first. The id is
    // unsigned, so a negative number passed in becomes huge and yields null.
    switch (TELEMETRY_Type()) {
    case TELEM_DSM: return id < TELEM_DSM_LAST ? &dsm_info[id] : nullptr;
    case TELEM_FRSKY: return id < TELEM_FRSKY_LAST ? &frsky_info[id] : nullptr;
    default: return id < TELEM_VUZE_LAST ? &vuze_info[id] : nullptr;
    }
}

// ------------------------------------------------------------------ values

void TELEMETRY_SetType(int type)
{
    // Both family bits are dropped before one is set, so at most one remains. With neither set,
    // TELEMETRY_Type reports Vuze; other capability bits are kept.
    uint16_t caps = Telemetry.capabilities & ~(TELEM_CAP_DSM | TELEM_CAP_FRSKY);
    if (type == TELEM_DSM)
        caps |= TELEM_CAP_DSM;
    else if (type == TELEM_FRSKY)
        caps |= TELEM_CAP_FRSKY;
    Telemetry.capabilities = caps;
}

int TELEMETRY_Type()
{
    if (Telemetry.capabilities & TELEM_CAP_DSM)
        return TELEM_DSM;
    if (Telemetry.capabilities & TELEM_CAP_FRSKY)
        return TELEM_FRSKY;
    return TELEM_VUZE;
}

int TELEMETRY_GetNumTelemSrc()
{
    switch (TELEMETRY_Type()) {
    // Row 0 is the "None" entry and is not counted as a source.
    case TELEM_DSM: return TELEM_DSM_LAST - 1;
    case TELEM_FRSKY: return TELEM_FRSKY_LAST - 1;
    default: return TELEM_VUZE_LAST - 1;
    }
}

void TELEMETRY_SetUpdated(int id)
{
    // One bit per identifier, 32 to a word: id 37 sets bit 5 of word 1. Identifiers outside the
    // bitmap are ignored.
    if (id >= 0 && id < 32 * TELEM_UPDATE_SIZE)
        Telemetry.updated[id / 32] |= 1u << (id % 32);
}

int32_t _TELEMETRY_GetValue(const TelemetryRecord *t, int id)
{
    switch (id) {
    case TELEM_GPS_LAT: return t->gps.latitude;
    case TELEM_GPS_LONG: return t->gps.longitude;
    case TELEM_GPS_ALT: return t->gps.altitude;
    case TELEM_GPS_SPEED: return (int32_t)t->gps.velocity;
    case TELEM_GPS_TIME: return (int32_t)t->gps.time;
    case TELEM_GPS_SATCOUNT: return t->gps.satcount;
    case TELEM_GPS_HEADING: return t->gps.heading;
    default: break;
    }
    if (id <= 0 || id >= TELEM_NUM_VALUES)
        return 0;
    int32_t v = t->value[id];
    if (t->capabilities & TELEM_CAP_DSM) {
        // These DSM values are signed 16-bit quantities, so the low half is sign-extended: 0xFFF6
        // becomes -10. The rest pass through unchanged.
        if (id == TELEM_DSM_FLOG_TEMP1 || id == TELEM_DSM_AMPS1 || id >= TELEM_DSM_ALTITUDE)
            return (int16_t)v;
        return v;
    }
    if (t->capabilities & TELEM_CAP_FRSKY)
        return v;
    // A raw Vuze temperature of 255 becomes 0xFFFF, which TELEMETRY_GetValue then turns into 0.
    if (id >= TELEM_VUZE_TEMP1 && id <= TELEM_VUZE_TEMP4)
        return v == 255 ? 0xFFFF : (int16_t)v;
    return v;
}

int32_t TELEMETRY_GetValue(int id)
{
    int32_t v = _TELEMETRY_GetValue(&Telemetry, id);
    // Only the low 15 bits are compared, so 0x7FFF, 0xFFFF and -1 all read as 0. Use
    // _TELEMETRY_GetValue to see the value before this step.
    return (v & 0x7FFF) == 0x7FFF ? 0 : v;
}

// ------------------------------------------------------------------- texts

static void _get_value_str(char *str, int32_t value, uint8_t decimals, char unit)
{
    char *p = str;
    uint32_t mag = (uint32_t)value;
    if (value < 0) {
        *p++ = '-';
        // Unsigned negation also handles the most negative int32_t, which has no positive signed
        // counterpart.
        mag = 0u - mag;
    }
    char fmt[8];
    // Builds a zero-padded format one digit wider than the decimals, so there is a digit before
    // the point: value 5 with two decimals prints as "005" and ends as "0.05".
    tfp_snprintf(fmt, sizeof(fmt), "%%0%uu", (unsigned)decimals + 1);
    tfp_snprintf(p, TELEM_STR_LEN - 1, fmt, mag);
    int len = strlen(p);
    // The point is inserted only while at most two digits stand before it. The move shifts the
    // decimals and the terminating null together, making "1234" into "12.34", then "12.3V" with
    // the unit.
    if (decimals > 0 && value != 0 && len <= decimals + 2) {
        memmove(p + len - decimals + 1, p + len - decimals, decimals + 1);
        p[len - decimals] = '.';
        // "12.34" keeps its length with the unit over the last digit
        int pos = len <= 3 ? len + 1 : len;
        if (unit)
            p[pos++] = unit;
        p[pos] = '\0';
    } else {
        // Longer numbers lose their decimals altogether: 12345 with two decimals becomes "123V".
        // Zero also comes here, turning "000" into "0V".
        int pos = len - decimals;
        if (unit)
            p[pos++] = unit;
        p[pos] = '\0';
    }
}

static void _get_temp_str(char *str, int32_t value, uint8_t decimals, char unit)
{
    // Zero is passed on unconverted and keeps the unit it came with.
    if (value != 0) {
        if ((Transmitter.telem & TELEMUNIT_FAREN) && unit != 'F') {
            // Multiplies by 9/5 and adds 32 in integer steps: 100 gives (900 + 160) / 5 = 212.
            value = (value * 9 + 160) / 5;
            unit = 'F';
        } else if (!(Transmitter.telem & TELEMUNIT_FAREN) && unit == 'F') {
            value = (value * 5 - 160) / 9;
            unit = 'C';
        }
    }
    _get_value_str(str, value, decimals, unit);
}

static void _get_altitude_str(char *str, int32_t value, uint8_t decimals, char unit)
{
    if (value != 0 && (Transmitter.telem & TELEMUNIT_FEET)) {
        // The scale of the value is kept: 100 with one decimal, 10.0 m, becomes 328 and prints as
        // 32.8 feet. The 64-bit product avoids overflow for large inputs.
        value = (int32_t)((int64_t)value * 328 / 100);
        unit = '\'';
    }
    _get_value_str(str, value, decimals, unit);
}

static void gps_coord_str(char *str, int32_t value, char pos, char neg)
{
    // The coordinate is in thousandths of an arc second, 3600000 to a degree. For example,
    // 171915500 gives 47 degrees, 45 minutes and 15.500 seconds. The sign only selects the
    // hemisphere letter.
    uint32_t m = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    tfp_snprintf(str, TELEM_STR_LEN, "%c %3u\xc2\xb0 %02u' %02u.%03u\"", value < 0 ? neg : pos,
                 (unsigned)(m / 3600000), (unsigned)(m / 60000 % 60), (unsigned)(m / 1000 % 60),
                 (unsigned)(m % 1000));
}

static const char *gps_str(char *str, unsigned id, int32_t value)
{
    uint8_t feet = (Transmitter.telem & TELEMUNIT_FEET) != 0;
    switch (id) {
    case TELEM_GPS_LAT: gps_coord_str(str, value, 'N', 'S'); break;
    case TELEM_GPS_LONG: gps_coord_str(str, value, 'E', 'W'); break;
    case TELEM_GPS_ALT: {
        // Altitude is in millimetres. The magnitude is formatted apart from the sign, so -500
        // prints as "-0.500m" and keeps its minus although the whole part is 0.
        uint64_t mm = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
        if (feet)
            mm = mm * 328 / 100;
        tfp_snprintf(str, TELEM_STR_LEN, "%c%u.%03u%s", value < 0 ? '-' : ' ', (unsigned)(mm / 1000),
                     (unsigned)(mm % 1000), feet ? "ft" : "m");
        break;
    }
    case TELEM_GPS_SPEED: {
        // Speed is in millimetres per second, and the result is in thousandths of the shown unit:
        // 10000 gives 36000, printed as "36.000km/h", or 22370, printed as "22.370mph".
        uint64_t v = (uint64_t)(uint32_t)value * (feet ? 2237 : 3600) / 1000;
        tfp_snprintf(str, TELEM_STR_LEN, "%u.%03u%s", (unsigned)(v / 1000), (unsigned)(v % 1000),
                     feet ? "mph" : "km/h");
        break;
    }
    case TELEM_GPS_TIME: {
        // The time comes from the live record, not from the value argument. It is packed from the
        // low bits up as seconds (6), minutes (6), hours (5), day (5), month (4) and years since
        // 2000 (6).
        uint32_t t = Telemetry.gps.time;
        tfp_snprintf(str, TELEM_STR_LEN, "%2u:%02u:%02u %4u-%02u-%02u", (unsigned)((t >> 12) & 31),
                     (unsigned)((t >> 6) & 63), (unsigned)(t & 63), (unsigned)((t >> 26) + 2000),
                     (unsigned)((t >> 22) & 15), (unsigned)((t >> 17) & 31));
        break;
    }
    case TELEM_GPS_SATCOUNT: _get_value_str(str, value, 0, 0); break;
    default: _get_value_str(str, value, 1, 0); break;   // heading
    }
    return str;
}

const char *TELEMETRY_GetValueStrByValue(char *str, unsigned id, int32_t value)
{
    // The buffer needs TELEM_STR_LEN bytes. It is emptied first, so an unknown identifier or the
    // "None" row returns an empty string.
    str[0] = '\0';
    if (is_gps(id))
        return gps_str(str, id, value);
    const TelemInfo *ti = info(id);
    if (!ti)
        return str;
    switch (ti->text) {
    case TXT_NUMBER: _get_value_str(str, value, ti->decimals, ti->unit); break;
    case TXT_TEMP: _get_temp_str(str, value, ti->decimals, ti->unit); break;
    case TXT_VUZE_TEMP:   // stored + 20; 0 means no reading
        _get_temp_str(str, value ? value - 20 : 0, ti->decimals, ti->unit);
        break;
    case TXT_ALTITUDE: _get_altitude_str(str, value, ti->decimals, ti->unit); break;
    case TXT_AMPS:
        // One raw step is 0.196791 A, and the result is in tenths: raw 100 becomes 196 and prints
        // as "19.6A". The product can exceed 32 bits, hence the 64-bit arithmetic.
        _get_value_str(str, (int32_t)((int64_t)value * 196791 / 100000), ti->decimals, ti->unit);
        break;
    default: break;
    }
    return str;
}

const char *TELEMETRY_GetValueStr(char *str, unsigned id)
{
    return TELEMETRY_GetValueStrByValue(str, id, TELEMETRY_GetValue(id));
}

const char *TELEMETRY_ShortName(char *str, unsigned id)
{
    str[0] = '\0';
    if (is_gps(id)) {
        strlcpy(str, gps_names[id - TELEM_GPS_LAT], TELEM_STR_LEN);
        return str;
    }
    const TelemInfo *ti = info(id);
    // FrSky identifiers without a row get a name made from their number; in the other families
    // they leave the string empty.
    if (ti)
        strlcpy(str, ti->name, TELEM_STR_LEN);
    else if (TELEMETRY_Type() == TELEM_FRSKY)
        tfp_snprintf(str, TELEM_STR_LEN, "FrST%u", id);
    return str;
}

const char *TELEMETRY_Name(char *str, unsigned id)
{
    // GPS identifiers and rows without a long name fall back to the short name.
    const TelemInfo *ti = is_gps(id) ? nullptr : info(id);
    if (ti && ti->long_name) {
        strlcpy(str, ti->long_name, TELEM_STR_LEN);
        return str;
    }
    return TELEMETRY_ShortName(str, id);
}

int32_t TELEMETRY_GetMinValue(unsigned id)
{
    const TelemInfo *ti = is_gps(id) ? nullptr : info(id);
    // GPS and unknown identifiers report 0 for both limits, so a 0 to 0 range means that no limits
    // are known.
    return ti ? ti->min : 0;
}

int32_t TELEMETRY_GetMaxValue(unsigned id)
{
    const TelemInfo *ti = is_gps(id) ? nullptr : info(id);
    return ti ? ti->max : 0;
}

// ------------------------------------------------------ freshness, alarms

enum { ALARM_IDLE = 0, ALARM_SOUNDING = 1, ALARM_MUTED = 2 };

// One entry per alarm slot of the model. The offset is subtracted from the reading before
// comparison and outlasts the muted state; TELEMETRY_ResetAlarm clears it.
static struct {
    uint8_t state;
    int32_t mute_offset;
    uint32_t next_check;
} alarms[TELEM_NUM_ALARMS];
static uint8_t alarm_idx;
static uint32_t next_announce;
static uint32_t window_end;
static uint32_t last_updated[TELEM_UPDATE_SIZE];
static uint8_t alarm_started;    // deadlines are set from the first call's time

// The signed difference keeps the test right when the millisecond counter wraps: now 5 against
// deadline 0xFFFFFFFB is a difference of 10, so it is due. Deadlines must lie less than 2^31 ms
// away.
static int due(uint32_t now, uint32_t deadline) { return (int32_t)(now - deadline) >= 0; }

void TELEMETRY_Init()
{
    memset((void *)&Telemetry, 0, sizeof(Telemetry));
    memset(alarms, 0, sizeof(alarms));
    memset(last_updated, 0, sizeof(last_updated));
    alarm_idx = 0;
    next_announce = 0;
    window_end = 0;
    alarm_started = 0;
}

int TELEMETRY_IsUpdated(int id)
{
    if (id == TELEM_ANY_UPDATED) {
        for (int w = 0; w < TELEM_UPDATE_SIZE; w++) {
            if (Telemetry.updated[w] | last_updated[w])
                return 1;
        }
        return 0;
    }
    if (id < 0 || id >= 32 * TELEM_UPDATE_SIZE)
        return 0;
    // Looks at both the current and the previous window, so a value does not turn stale the moment
    // TELEMETRY_Alarm starts a new window.
    return ((Telemetry.updated[id / 32] | last_updated[id / 32]) >> (id % 32)) & 1;
}

void TELEMETRY_ResetAlarm(int i)
{
    if (i < 0 || i >= TELEM_NUM_ALARMS)
        return;
    alarms[i].state = ALARM_IDLE;
    alarms[i].mute_offset = 0;
}

void TELEMETRY_MuteAlarm()
{
    for (int i = 0; i < TELEM_NUM_ALARMS; i++) {
        if (alarms[i].state != ALARM_SOUNDING)
            continue;
        int32_t v = TELEMETRY_GetValue(Model.telem_alarm[i]);
        // Shifts the comparison so that the reading at muting no longer counts as it did. An
        // "above" alarm at 100 muted at 120 gets offset 120 and needs more than 220 to hold again.
        // An "at or below" alarm at 50 muted at 40 gets offset -216, so the shifted reading starts
        // at 256.
        alarms[i].mute_offset = (Model.telem_flags & (1 << i)) ? v - MUTE_BELOW : v;
        alarms[i].state = ALARM_MUTED;
    }
}

int TELEMETRY_HasAlarm(int id)
{
    for (int i = 0; i < TELEM_NUM_ALARMS; i++) {
        // The first slot set to this identifier decides the answer; a muted alarm reports 0.
        if (Model.telem_alarm[i] == id)
            return alarms[i].state == ALARM_SOUNDING;
    }
    return 0;
}

static void announce(int i, unsigned id)
{
    const TelemInfo *ti = is_gps(id) ? nullptr : info(id);
    int32_t value = TELEMETRY_GetValue(id);
    // Vuze temperatures are stored with 20 added, so this gives degrees to speak, matching the
    // displayed text.
    if (ti && ti->text == TXT_VUZE_TEMP)
        value -= 20;
    MUSIC_PlayValue(MUSIC_GetTelemetryAlarm(MUSIC_TELEMALARM1 + i), value,
                    ti ? ti->alarm_unit : (uint8_t)UNIT_NONE, ti ? ti->alarm_decimals : 0);
}

void TELEMETRY_Alarm()
{
    // While telemetry is off, marks do not age and alarm states stay as they are.
    if (PROTOCOL_GetTelemetryState() == PROTO_TELEM_OFF)
        return;
    uint32_t now = CLOCK_getms();
    if (!alarm_started) {
        // Starting from the current time matters because a deadline of 0 would look like the
        // future once the clock has passed 2^31 ms. The window is due at once, so marks set
        // earlier move to last_updated below.
        window_end = next_announce = now;
        for (auto &a : alarms)
            a.next_check = now;
        alarm_started = 1;
    }
    if (due(now, window_end)) {
        window_end = now + FRESH_WINDOW_MS;
        for (int w = 0; w < TELEM_UPDATE_SIZE; w++) {
            // The old marks must be copied before they are cleared, and before the freshness test
            // further down.
            last_updated[w] = Telemetry.updated[w];
            Telemetry.updated[w] = 0;
        }
    }

    // Each call visits one slot, so slow callers stretch the check period beyond ALARM_CHECK_MS.
    // The index advances first, so slot 1 is the first one visited after TELEMETRY_Init.
    alarm_idx = (alarm_idx + 1) % TELEM_NUM_ALARMS;
    int i = alarm_idx;
    if (!due(now, alarms[i].next_check))
        return;
    alarms[i].next_check = now + ALARM_CHECK_MS;

    unsigned id = Model.telem_alarm[i];
    // An unused slot or a stale value also drops the mute offset, so the alarm compares unshifted
    // readings when data returns.
    if (!id || !TELEMETRY_IsUpdated(id)) {
        TELEMETRY_ResetAlarm(i);
        return;
    }
    int32_t v = TELEMETRY_GetValue(id) - alarms[i].mute_offset;
    int32_t t = Model.telem_alarm_val[i];
    // The slot's flag bit selects "at or below"; otherwise the reading must be strictly above the
    // threshold, and equality does not hold.
    int holds = (Model.telem_flags & (1 << i)) ? v <= t : v > t;
    // Leaving the condition ends sounding and muting alike. A muted alarm whose condition still
    // holds stays muted, since only an idle one may start sounding.
    if (!holds)
        alarms[i].state = ALARM_IDLE;
    else if (alarms[i].state == ALARM_IDLE)
        alarms[i].state = ALARM_SOUNDING;

    // The announcement deadline is shared by the slots, so one announcement holds back the others
    // until the interval, given in seconds, has passed.
    if (alarms[i].state == ALARM_SOUNDING && due(now, next_announce)) {
        next_announce = now + Transmitter.telem_alert_interval * 1000u;
        if (i >= 3 && id <= (unsigned)TELEMETRY_Type() + 9)
            NOTIFY_ShowTelemetryAlarm();
        announce(i, id);
    }
}
