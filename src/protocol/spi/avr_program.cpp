// AVR programmer over the module bus: the serial programming instructions of
// the AVR, one byte per PROTOSPI_xfer. A mismatch on read-back prints the
// word, the byte half and both values once and ends the operation.
#include "protocol/spi/avr_program.h"
#include "target/common/emu/spi.h"
#include "target/common/emu/power.h"
#include "target/common/filesystems/tfp_printf.h"

// The desktop has no AVR reset line: no port, no pin.
const struct mcu_pin AVR_RESET_PIN = {0, 0};

#define ENABLE_ATTEMPTS  5
#define ENABLE_ECHO      0x53     // the device echoes the second byte while the third goes out
#define ERASE_CHECK_WORDS 32
#define FUSE_FACTORY     0x62
#define FUSE_PROGRAMMED  0xE2
#define BLANK            0xFF

// Instruction bytes.
#define PROG_ENABLE_1    0xAC
#define PROG_ENABLE_2    0x53
#define CHIP_ERASE_2     0x80
#define WRITE_FUSE_2     0xA0
#define READ_SIGNATURE   0x30
#define READ_FLASH_LOW   0x20     // | 0x08 for the high byte of the word
#define LOAD_PAGE_LOW    0x40
#define WRITE_PAGE       0x4C
#define READ_FUSE        0x50
#define HIGH_BYTE        0x08

#define ERASE_WAIT_US    20000
#define WRITE_WAIT_US    4500

// One instruction; the byte clocked back during the fourth.
static uint8_t instruction(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    PROTOSPI_xfer(a);
    PROTOSPI_xfer(b);
    PROTOSPI_xfer(c);
    return PROTOSPI_xfer(d);
}

static uint8_t read_flash(uint32_t word, int high)
{
    return instruction(READ_FLASH_LOW | (high ? HIGH_BYTE : 0), (word >> 8) & 0xFF, word & 0xFF, 0);
}

static uint8_t read_fuse() { return instruction(READ_FUSE, 0, 0, 0); }

static void write_fuse(uint8_t value)
{
    instruction(PROG_ENABLE_1, WRITE_FUSE_2, 0, value);
    _usleep(WRITE_WAIT_US);
}

// Compares size bytes of flash from word `address` with data.
static int compare(uint32_t address, const uint8_t *data, uint16_t size)
{
    for (uint16_t i = 0; i < size; i++) {
        uint32_t word = address + i / 2;
        uint8_t got = read_flash(word, i & 1);
        if (got != data[i]) {
            tfp_printf("@%04x.%d: %02x != %02x\n", (unsigned)word, i & 1, got, data[i]);
            return 0;
        }
    }
    return 1;
}

uint32_t AVR_StartProgram()
{
    SPI_AVRProgramInit();
    for (int attempt = 0; attempt < ENABLE_ATTEMPTS; attempt++) {
        _usleep(10000);
        _usleep(30000);
        PROTOSPI_xfer(PROG_ENABLE_1);
        PROTOSPI_xfer(PROG_ENABLE_2);
        uint8_t echo = PROTOSPI_xfer(0);
        PROTOSPI_xfer(0);
        if (echo != ENABLE_ECHO)
            continue;
        uint32_t id = ENABLE_ECHO;
        for (int j = 0; j < 3; j++)
            id |= (uint32_t)instruction(READ_SIGNATURE, 0, j, 0) << (8 * (j + 1));
        return id;
    }
    return 0;
}

int AVR_Erase()
{
    instruction(PROG_ENABLE_1, CHIP_ERASE_2, 0, 0);
    _usleep(ERASE_WAIT_US);
    for (uint32_t word = 0; word < ERASE_CHECK_WORDS; word++) {
        if (read_flash(word, 0) != BLANK || read_flash(word, 1) != BLANK)
            return 0;
    }
    return 1;
}

int AVR_Program(uint32_t address, const uint8_t *data, uint16_t pagesize)
{
    for (uint16_t i = 0; i < pagesize; i++) {
        uint16_t offset = i / 2;
        instruction(LOAD_PAGE_LOW | ((i & 1) ? HIGH_BYTE : 0), offset >> 8, offset & 0xFF, data[i]);
    }
    instruction(WRITE_PAGE, (address >> 8) & 0xFF, address & 0xFF, 0);
    _usleep(WRITE_WAIT_US);
    return compare(address, data, pagesize);
}

int AVR_Verify(const uint8_t *data, uint16_t size)
{
    return compare(0, data, size);
}

int AVR_ResetFuses()
{
    write_fuse(FUSE_FACTORY);
    return read_fuse() == FUSE_FACTORY;
}

int AVR_SetFuses()
{
    uint8_t fuse = read_fuse();
    if (fuse == FUSE_PROGRAMMED)
        return 1;
    if (fuse != FUSE_FACTORY)
        return 0;     // set by someone else: left alone
    write_fuse(FUSE_PROGRAMMED);
    return read_fuse() == FUSE_PROGRAMMED;
}

int AVR_VerifyFuses()
{
    return read_fuse() == FUSE_PROGRAMMED;
}
