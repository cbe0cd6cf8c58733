// CPU features and aligned buffers: what the pixel code rests on.
//
// The CPU test reads the processor's identification once per call; its answer never changes during a run.
// On processors other than x86-64 there is no identification to read: no flags are reported and every
// pixel routine takes its plain body.
#pragma once
#include <cstddef>
#include <cstdint>

// The x86-64 vector bodies of the pixel routines are built unless BRC_NO_VECTOR asks for the plain bodies
// alone (as on other processors).
#if defined(__x86_64__) && !defined(BRC_NO_VECTOR)
#define BRC_VECTOR_X86 1
#else
#define BRC_VECTOR_X86 0
#endif

struct CpuFeatures {
  char vendor[13];        // leaf 0's EBX, EDX, ECX bytes, terminated; empty when not known
  uint32_t FPU;           // leaf 1 EDX bit 0
  uint32_t MMX;           // leaf 1 EDX bit 23
  uint32_t ThreeDNow;     // leaf 0x80000001 EDX bit 31
  uint32_t ThreeDNowExt;  // leaf 0x80000001 EDX bit 30
  uint32_t SSE;           // leaf 1 EDX bit 25
  uint32_t SSE2;          // leaf 1 EDX bit 26
};

// Fills `out` (every flag 0 or 1) and returns it.
CpuFeatures* DetectCpuFeatures(CpuFeatures* out);

int HasCpuid();
// Writes the 12-character vendor and a terminator into vendor[13]; an empty string and 0 when leaf 0
// reports no further leaves or there is no identification.
int GetCpuVendor(char* vendor);
int Has3DNow();
int Has3DNowExt();
int HasSse();
int HasSse2();

// Bit 0: MMX usable (chooses the accelerated pixel bodies); bit 1: SSE usable (the stretch's SSE step).
uint32_t GetCpuFeatureFlags();

// 1 when the processor and system run AVX2 code (a wider accelerated body may then be chosen).
int CpuHasAvx2();

// Allocates size + 7 bytes; `*raw` gets the block (the pointer to free), `*aligned` the first 8-byte boundary
// at or after it, so that aligned .. aligned + size lies inside the block. 0 on failure (also for a size
// whose extra 7 bytes would wrap), leaving `*aligned` untouched.
int AllocAligned8(size_t size, void** raw, void** aligned);

// The 8-byte boundary at or after `raw`.
uintptr_t AlignUp8(uintptr_t raw);

// Tests replace the identification: `has` answers HasCpuid and `query` fills EAX, EBX, ECX, EDX for a leaf.
// Null restores the processor's own.
void SetCpuidSource(int (*has)(), void (*query)(uint32_t leaf, uint32_t regs[4]));
