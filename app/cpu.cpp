/*
 * Reads the processor's CPUID leaves, or those a test installs through SetCpuidSource, and turns
 * bits of leaf 1 EDX and extended leaf 0x80000001 EDX into feature flags. Each query runs CPUID
 * afresh, first checking that CPUID exists and that the needed leaf is within the reported
 * maximum. DetectCpuFeatures gathers these flags into a CpuFeatures record, and GetCpuFeatureFlags
 * folds MMX and SSE into two bits.
 */
#include "app/cpu.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

// Null hooks mean the real instruction is used; SetCpuidSource always replaces both together.
static int (*hasHook)() = nullptr;
static void (*queryHook)(uint32_t, uint32_t[4]) = nullptr;

void SetCpuidSource(int (*has)(), void (*query)(uint32_t leaf, uint32_t regs[4])) {
  hasHook = has;
  queryHook = query;
}

// Runs CPUID for `leaf` (sub-leaf 0) into EAX, EBX, ECX, EDX.
static void Query(uint32_t leaf, uint32_t regs[4]) {
  if (queryHook) {
    queryHook(leaf, regs);
    return;
  }
#if defined(__x86_64__)
  unsigned a, b, c, d;
  __cpuid_count(leaf, 0, a, b, c, d);
  regs[0] = a;
  regs[1] = b;
  regs[2] = c;
  regs[3] = d;
#else
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
#endif
}

// Every x86-64 processor has CPUID (the EFLAGS ID bit test is only needed on older 32-bit processors);
// other processors have none.
int HasCpuid() {
  if (hasHook) return hasHook();
#if defined(__x86_64__)
  return 1;
#else
  return 0;
#endif
}

static uint32_t MaxLeaf() {
  if (!HasCpuid()) return 0;
  uint32_t r[4];
  Query(0, r);
  return r[0];
}

int GetCpuVendor(char* vendor) {
  vendor[0] = '\0';
  if (!HasCpuid()) return 0;
  uint32_t r[4];
  Query(0, r);
  if (r[0] == 0) return 0;
  // The vendor string lies in EBX, EDX, ECX in that order, hence regs 1, 3, 2.
  memcpy(vendor, &r[1], 4);
  memcpy(vendor + 4, &r[3], 4);
  memcpy(vendor + 8, &r[2], 4);
  vendor[12] = '\0';
  return 1;
}

static uint32_t Leaf1Edx() {
  if (MaxLeaf() == 0) return 0;
  uint32_t r[4];
  Query(1, r);
  return r[3];
}

static uint32_t ExtendedEdx() {
  if (!HasCpuid()) return 0;
  uint32_t r[4];
  Query(0x80000000u, r);
  // EAX of leaf 0x80000000 is the highest extended leaf; below 0x80000001 every extended bit reads
  // as 0.
  if (r[0] < 0x80000001u) return 0;
  Query(0x80000001u, r);
  return r[3];
}

int Has3DNow() { return (int)(ExtendedEdx() >> 31 & 1); }
int Has3DNowExt() { return (int)(ExtendedEdx() >> 30 & 1); }
int HasSse() { return (int)(Leaf1Edx() >> 25 & 1); }
int HasSse2() { return (int)(Leaf1Edx() >> 26 & 1); }

CpuFeatures* DetectCpuFeatures(CpuFeatures* out) {
  memset(out, 0, sizeof *out);
  if (!HasCpuid()) return out;
  GetCpuVendor(out->vendor);
  uint32_t edx = Leaf1Edx();
  out->FPU = edx & 1;
  out->MMX = edx >> 23 & 1;
  out->ThreeDNow = (uint32_t)Has3DNow();
  out->ThreeDNowExt = (uint32_t)Has3DNowExt();
  out->SSE = (uint32_t)HasSse();
  out->SSE2 = (uint32_t)HasSse2();
  return out;
}

uint32_t GetCpuFeatureFlags() {
  CpuFeatures f;
  DetectCpuFeatures(&f);
  // Example: MMX and SSE both present gives 1 | 2 = 3.
  return (f.MMX ? 1u : 0u) | (f.SSE ? 2u : 0u);
}

int CpuHasAvx2() {
#if defined(__x86_64__)
  if (hasHook) return 0;  // a replaced identification describes an older processor
  return __builtin_cpu_supports("avx2") ? 1 : 0;
#else
  return 0;
#endif
}

// Adding 7 and then clearing the low three bits rounds up: 0x1001 becomes 0x1008, while 0x1008
// stays 0x1008.
uintptr_t AlignUp8(uintptr_t raw) { return (raw + 7) & ~(uintptr_t)7; }

int AllocAligned8(size_t size, void** raw, void** aligned) {
  if (size > SIZE_MAX - 7) {
    *raw = nullptr;
    return 0;
  }
  void* block = malloc(size + 7);
  *raw = block;
  if (!block) return 0;
  *aligned = (void*)AlignUp8((uintptr_t)block);
  return 1;
}
