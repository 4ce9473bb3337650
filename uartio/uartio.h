// SPDX-License-Identifier: GPL-3.0-or-later
/* uartio: one serial port per process, fifteen functions exported by name with C linkage.
   Every function returns 1 on success and 0 on failure. A failure is a refused argument (a
   NULL pointer, a value the line cannot take), a system call that failed, or, for every call
   but AccessCOM and OpenCOM, no port open; the first two leave their reason as the system's
   last error (errno, or GetLastError on Windows), the last makes no system call and leaves
   it alone. A read or write that runs out of its time-out succeeds with the smaller count, as
   ReadFile and WriteFile do; a call with nothing to do on a platform (SetCOMBuff and the
   reset-device escape on POSIX) succeeds. Count and status out-parameters are set to 0
   before anything else, so after a failure they hold 0 or what was moved before it. */
#ifndef UARTIO_H
#define UARTIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(UARTIO_BUILD)
#define UARTIO_API __declspec(dllexport)
#elif defined(_WIN32)
#define UARTIO_API __declspec(dllimport)
#else
#define UARTIO_API __attribute__((visibility("default")))
#endif

/* The one calling convention of the library and its callers: stdcall, as the Windows serial
   calls it wraps have (the same as cdecl on x64, where the names stay undecorated too). */
#if defined(_WIN32)
#define UARTIO_CALL __stdcall
#else
#define UARTIO_CALL
#endif

typedef uint8_t UartBool;

/* Parity codes, stop-bit codes and escape function codes as the Windows serial API has them. */
enum {
    UARTIO_NOPARITY = 0,
    UARTIO_ODDPARITY = 1,
    UARTIO_EVENPARITY = 2,
    UARTIO_MARKPARITY = 3,
    UARTIO_SPACEPARITY = 4
};
enum { UARTIO_ONESTOPBIT = 0, UARTIO_ONE5STOPBITS = 1, UARTIO_TWOSTOPBITS = 2 };
enum {
    UARTIO_SETXOFF = 1,
    UARTIO_SETXON = 2,
    UARTIO_SETRTS = 3,
    UARTIO_CLRRTS = 4,
    UARTIO_SETDTR = 5,
    UARTIO_CLRDTR = 6,
    UARTIO_RESETDEV = 7,
    UARTIO_SETBREAK = 8,
    UARTIO_CLRBREAK = 9
};
/* Modem status bits of GetModem. */
enum {
    UARTIO_MS_CTS_ON = 0x10,
    UARTIO_MS_DSR_ON = 0x20,
    UARTIO_MS_RING_ON = 0x40,
    UARTIO_MS_RLSD_ON = 0x80
};

UARTIO_API UartBool UARTIO_CALL AccessCOM(const char* portName);
UARTIO_API UartBool UARTIO_CALL OpenCOM(const char* portName);
UARTIO_API UartBool UARTIO_CALL CloseCOM(void);
UARTIO_API UartBool UARTIO_CALL SetCOM(uint32_t baudRate, uint8_t byteSize, uint8_t parity,
                                       uint8_t stopBits);
UARTIO_API UartBool UARTIO_CALL SetModCOM(uint32_t baudRate, uint8_t byteSize, uint8_t parity,
                                          uint8_t stopBits, UartBool dtr, UartBool rts);
UARTIO_API UartBool UARTIO_CALL SetCOMTo(uint32_t readInterval, uint32_t readMultiplier,
                                         uint32_t readConstant, uint32_t writeMultiplier,
                                         uint32_t writeConstant);
UARTIO_API UartBool UARTIO_CALL SetCOMBuff(uint32_t inQueue, uint32_t outQueue);
UARTIO_API UartBool UARTIO_CALL EscFuncCOM(uint32_t function);
UARTIO_API UartBool UARTIO_CALL GetModem(uint32_t* status);
UARTIO_API UartBool UARTIO_CALL PurgeCOM(void);
UARTIO_API UartBool UARTIO_CALL FlushCOM(void);
UARTIO_API UartBool UARTIO_CALL TxByteCOM(uint8_t data);
UARTIO_API UartBool UARTIO_CALL TxDataCOM(const void* data, uint32_t count, uint32_t* written);
UARTIO_API UartBool UARTIO_CALL RxDataCOM(void* buffer, uint32_t count, uint32_t* read);
UARTIO_API UartBool UARTIO_CALL ClrErrCOM(uint32_t* errors);

#ifdef __cplusplus
}
#endif

#endif /* UARTIO_H */
