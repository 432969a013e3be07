// A stand-in Tessaly.so that exports every procedure but the one numbered OMIT_EXPORT (1 to 17,
// in binding order), for the binding's failure tests. Every procedure it has answers 0 and
// writes nothing.
#include <Tessaly.h>

// Builds a shared library of stub entry points, each under a guard of its own, so one build lacks
// at most one symbol. The value is compared in the preprocessor, so each omission needs its own
// compile; an undefined OMIT_EXPORT counts as 0 there and leaves all 17 in. C linkage keeps the
// symbol names unmangled, and default visibility keeps them exported even under
// -fvisibility=hidden.
#define EXPORTED extern "C" __attribute__((visibility("default")))

#if OMIT_EXPORT != 1
EXPORTED TSuppliersResult Suppliers_Initialize(const char16_t*, int32_t*) { return 0; }
#endif
#if OMIT_EXPORT != 2
EXPORTED TSuppliersResult Suppliers_Initialize_Single(const char16_t*, const char16_t*, int32_t*) { return 0; }
#endif
#if OMIT_EXPORT != 3
EXPORTED TSuppliersResult Suppliers_Finalize(int32_t*) { return 0; }
#endif
#if OMIT_EXPORT != 4
EXPORTED TSuppliersResult Suppliers_Initialize_Info(int32_t, int32_t*) { return 0; }
#endif
#if OMIT_EXPORT != 5
// The row pointer and the flag keep whatever the caller put in them, so a caller that reads them
// after the 0 sees its own initial values.
EXPORTED TSuppliersResult Suppliers_GetNext_Info(int32_t, void**, uint8_t*) { return 0; }
#endif
#if OMIT_EXPORT != 6
EXPORTED TSuppliersResult Suppliers_Finalize_Info(int32_t) { return 0; }
#endif
#if OMIT_EXPORT != 7
EXPORTED TSuppliersResult Suppliers_Set_Info(int32_t, const char16_t*, const char16_t*, uint8_t*) { return 0; }
#endif
#if OMIT_EXPORT != 8
EXPORTED TSuppliersResult Suppliers_Initialize_SearchByMyManufacturePartNumber(int32_t, const char16_t*, int32_t*) {
    return 0;
}
#endif
#if OMIT_EXPORT != 9
// Symbol lookup is case-sensitive: this is Getnext, while number 5 is GetNext. With OMIT_EXPORT 9
// only this symbol goes; its Initialize (8) and Finalize (10) stay.
EXPORTED TSuppliersResult Suppliers_Getnext_SearchByMyManufacturePartNumber(int32_t, void**, uint8_t*) { return 0; }
#endif
#if OMIT_EXPORT != 10
EXPORTED TSuppliersResult Suppliers_Finalize_SearchByMyManufacturePartNumber(int32_t) { return 0; }
#endif
#if OMIT_EXPORT != 11
EXPORTED TSuppliersResult Suppliers_Initialize_SearchByMySupplierPartNumber(int32_t, const char16_t*, uint32_t,
                                                                            int32_t*) {
    return 0;
}
#endif
#if OMIT_EXPORT != 12
EXPORTED TSuppliersResult Suppliers_Getnext_SearchByMySupplierPartNumber(int32_t, void**, uint8_t*) { return 0; }
#endif
#if OMIT_EXPORT != 13
EXPORTED TSuppliersResult Suppliers_Finalize_SearchByMySupplierPartNumber(int32_t) { return 0; }
#endif
#if OMIT_EXPORT != 14
EXPORTED TSuppliersResult Suppliers_Initialize_SearchByMyKeyword(int32_t, const char16_t*, int32_t, int32_t, uint32_t,
                                                                 intptr_t, intptr_t, int32_t*) {
    return 0;
}
#endif
#if OMIT_EXPORT != 15
// Second of two keyword Initialize procedures, 14 and 15, followed by a single Getnext (16) and
// Finalize (17), so the numbers do not run in threes here.
EXPORTED TSuppliersResult Suppliers_Initialize_SearchSupplierByMyKeyword(int32_t, const char16_t*, const char16_t*,
                                                                         int32_t, int32_t, uint32_t, intptr_t, intptr_t,
                                                                         int32_t*) {
    return 0;
}
#endif
#if OMIT_EXPORT != 16
EXPORTED TSuppliersResult Suppliers_Getnext_SearchByMyKeyword(int32_t, void**, uint8_t*) { return 0; }
#endif
#if OMIT_EXPORT != 17
EXPORTED TSuppliersResult Suppliers_Finalize_SearchByMyKeyword(int32_t) { return 0; }
#endif
