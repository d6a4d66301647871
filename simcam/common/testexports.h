// The test-only exports (simcam/simcam_test.h), the same for both libraries:
// Prefix is SimcamUsb or SimcamNet, Library the library's state class with
// attach, detach, device, setManualClock, log and refuse, Handle its device handle.
#ifndef KELVRIX_SIMCAM_TESTEXPORTS_H
#define KELVRIX_SIMCAM_TESTEXPORTS_H

#include "export.h"

#include "simcam/simcam_test.h"

#include <type_traits>

// Each of the eight functions this macro defines forwards to the library's single state object,
// Library::instance(). InjectError and Step look the handle up through device(h) and return -1
// when that yields nothing. Step returns 0 only when the device exists and its step(periods)
// succeeds. SetManualClock treats any nonzero int as on. The static_asserts compare each
// function's type with the pointer type P<Prefix>_<Name> from simcam_test.h, so a signature that
// no longer matches the header fails to compile rather than failing when a test loads the
// function.
#define SIMCAM_TEST_EXPORTS(Prefix, Library, Handle)                                                     \
    SIMCAM_EXPORT int Prefix##_Attach(const char* model, char* id, int idCapacity)                      \
    {                                                                                                    \
        return Library::instance().attach(model, id, idCapacity);                                        \
    }                                                                                                    \
    SIMCAM_EXPORT int Prefix##_Detach(const char* id) { return Library::instance().detach(id); }        \
    SIMCAM_EXPORT int Prefix##_InjectError(Handle h)                                                     \
    {                                                                                                    \
        const auto device = Library::instance().device(h);                                               \
        if (!device)                                                                                     \
            return -1;                                                                                   \
        device->raiseError();                                                                            \
        return 0;                                                                                        \
    }                                                                                                    \
    SIMCAM_EXPORT void Prefix##_SetManualClock(int on) { Library::instance().setManualClock(on != 0); } \
    SIMCAM_EXPORT int Prefix##_Step(Handle h, unsigned periods)                                          \
    {                                                                                                    \
        const auto device = Library::instance().device(h);                                               \
        return device && device->step(periods) ? 0 : -1;                                                 \
    }                                                                                                    \
    SIMCAM_EXPORT int Prefix##_ReadLog(char* buf, int capacity)                                          \
    {                                                                                                    \
        return Library::instance().log().read(buf, capacity);                                            \
    }                                                                                                    \
    SIMCAM_EXPORT void Prefix##_ClearLog(void) { Library::instance().log().clear(); }                   \
    SIMCAM_EXPORT void Prefix##_Refuse(const char* call) { Library::instance().refuse(call); }           \
    static_assert(std::is_same<decltype(&Prefix##_Attach), P##Prefix##_Attach>::value, "Attach");       \
    static_assert(std::is_same<decltype(&Prefix##_Detach), P##Prefix##_Detach>::value, "Detach");       \
    static_assert(std::is_same<decltype(&Prefix##_InjectError), P##Prefix##_InjectError>::value, "");   \
    static_assert(std::is_same<decltype(&Prefix##_SetManualClock), P##Prefix##_SetManualClock>::value, ""); \
    static_assert(std::is_same<decltype(&Prefix##_Step), P##Prefix##_Step>::value, "Step");             \
    static_assert(std::is_same<decltype(&Prefix##_ReadLog), P##Prefix##_ReadLog>::value, "ReadLog");    \
    static_assert(std::is_same<decltype(&Prefix##_ClearLog), P##Prefix##_ClearLog>::value, "ClearLog");    \
    static_assert(std::is_same<decltype(&Prefix##_Refuse), P##Prefix##_Refuse>::value, "Refuse");

#endif
