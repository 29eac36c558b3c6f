#pragma once
#include <stdint.h>

// Telemetry families (PROTOCMD_TELEMETRYTYPE, TELEMETRY_Type).
enum TelemetryType { TELEM_FRSKY = 0, TELEM_VUZE = 1, TELEM_DSM = 2 };

enum TelemetryVuze {
    TELEM_VUZE_VOLT1 = 1, TELEM_VUZE_VOLT2, TELEM_VUZE_VOLT3,
    TELEM_VUZE_TEMP1, TELEM_VUZE_TEMP2, TELEM_VUZE_TEMP3, TELEM_VUZE_TEMP4,
    TELEM_VUZE_RPM1, TELEM_VUZE_RPM2,
    TELEM_VUZE_LAST,
};

enum TelemetryDsm {
    TELEM_DSM_FLOG_FADESA = 1, TELEM_DSM_FLOG_FADESB, TELEM_DSM_FLOG_FADESL, TELEM_DSM_FLOG_FADESR,
    TELEM_DSM_FLOG_FRAMELOSS, TELEM_DSM_FLOG_HOLDS, TELEM_DSM_FLOG_VOLT1, TELEM_DSM_FLOG_VOLT2,
    TELEM_DSM_FLOG_RPM1, TELEM_DSM_FLOG_TEMP1, TELEM_DSM_AMPS1, TELEM_DSM_AIRSPEED,
    TELEM_DSM_ALTITUDE, TELEM_DSM_ALTITUDE_MAX,
    TELEM_DSM_GFORCE_X, TELEM_DSM_GFORCE_Y, TELEM_DSM_GFORCE_Z,
    TELEM_DSM_GFORCE_XMAX, TELEM_DSM_GFORCE_YMAX, TELEM_DSM_GFORCE_ZMAX, TELEM_DSM_GFORCE_ZMIN,
    TELEM_DSM_VARIO_ALTITUDE,
    TELEM_DSM_VARIO_CLIMBRATE1, TELEM_DSM_VARIO_CLIMBRATE2, TELEM_DSM_VARIO_CLIMBRATE3,
    TELEM_DSM_VARIO_CLIMBRATE4, TELEM_DSM_VARIO_CLIMBRATE5, TELEM_DSM_VARIO_CLIMBRATE6,
    TELEM_DSM_LAST,
};

enum TelemetryFrsky {
    TELEM_FRSKY_RSSI = 1, TELEM_FRSKY_VOLT1, TELEM_FRSKY_VOLT2, TELEM_FRSKY_LQI, TELEM_FRSKY_LRSSI,
    TELEM_FRSKY_LAST,
};

// GPS identifiers, the same in every family.
enum TelemetryGps {
    TELEM_GPS_LAT = 29, TELEM_GPS_LONG, TELEM_GPS_ALT, TELEM_GPS_SPEED,
    TELEM_GPS_TIME, TELEM_GPS_SATCOUNT, TELEM_GPS_HEADING,
};

#define TELEM_NUM_VALUES   29      // value[1..28]; element 0 is unused
#define TELEM_UPDATE_SIZE  2       // words of the updated bit set
#define TELEM_ANY_UPDATED  255     // TELEMETRY_IsUpdated: any identifier
#define TELEM_STR_LEN      32      // buffer size for names and value texts
#define TELEM_NUM_ALARMS   6
#define TELEM_CAP_DSM      0x01    // capabilities bits
#define TELEM_CAP_FRSKY    0x02

struct TelemetryGpsRecord {
    int32_t latitude;              // thousandths of an arc-second, north positive
    int32_t longitude;             // thousandths of an arc-second, east positive
    int32_t altitude;              // mm
    uint32_t velocity;             // mm/s
    uint32_t time;                 // year-2000 <<26 | month <<22 | day <<17 | hour <<12 | min <<6 | sec
    uint16_t heading;              // tenths of a degree
    uint8_t satcount;
};

struct TelemetryRecord {
    TelemetryGpsRecord gps;
    int32_t value[TELEM_NUM_VALUES];
    uint16_t capabilities;         // TELEM_CAP_* bits; neither: VUZE
    volatile uint32_t updated[TELEM_UPDATE_SIZE];
};

extern TelemetryRecord Telemetry;

void TELEMETRY_Init();             // clears the record and every alarm's state
void TELEMETRY_SetType(int type);
int TELEMETRY_Type();
int TELEMETRY_GetNumTelemSrc();
void TELEMETRY_SetUpdated(int id);
int TELEMETRY_IsUpdated(int id);
int32_t TELEMETRY_GetValue(int id);
int32_t _TELEMETRY_GetValue(const TelemetryRecord *t, int id);
// The text functions write at most TELEM_STR_LEN bytes and return str.
const char *TELEMETRY_GetValueStr(char *str, unsigned id);
const char *TELEMETRY_GetValueStrByValue(char *str, unsigned id, int32_t value);
const char *TELEMETRY_Name(char *str, unsigned id);
const char *TELEMETRY_ShortName(char *str, unsigned id);
int32_t TELEMETRY_GetMinValue(unsigned id);
int32_t TELEMETRY_GetMaxValue(unsigned id);

// Model alarms, run every 100 ms from the main loop.
void TELEMETRY_Alarm();
void TELEMETRY_ResetAlarm(int i);
void TELEMETRY_MuteAlarm();
int TELEMETRY_HasAlarm(int id);
