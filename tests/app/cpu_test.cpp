/*
 * Tests feature detection on a fake processor and on the real one, and the 8-byte alignment
 * helpers. CpuTest hands FakeHas and FakeQuery to SetCpuidSource, so DetectCpuFeatures reads its
 * registers from the `leaves` map. TearDown passes null for both, which the plain ThisProcessor
 * test relies on to query the real processor. Each table row rebuilds all four leaves first, so no
 * row sees registers left by another.
 */
#include "app/cpu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// A made-up processor: registers per leaf.
std::map<uint32_t, std::array<uint32_t, 4>> leaves;
int hasCpuid = 1;

int FakeHas() { return hasCpuid; }
void FakeQuery(uint32_t leaf, uint32_t regs[4]) {
  auto it = leaves.find(leaf);
  for (int i = 0; i < 4; i++) regs[i] = it == leaves.end() ? 0 : it->second[i];
}

// Packs four characters in host byte order. Leaf 0 holds them in regs 1, 2 and 3, and the vendor
// takes regs 1, 3 and 2, which gives "GenuineIntel".
uint32_t Word(const char* s) {
  uint32_t v;
  memcpy(&v, s, 4);
  return v;
}

struct CpuTest : ::testing::Test {
  void SetUp() override {
    leaves.clear();
    hasCpuid = 1;
    SetCpuidSource(FakeHas, FakeQuery);
  }
  void TearDown() override { SetCpuidSource(nullptr, nullptr); }
};

TEST_F(CpuTest, FeatureTable) {
  // These are leaf 1 EDX bits 0, 23, 25 and 26, which the rows show give FPU, MMX, SSE and SSE2.
  // Extended EDX bit 31 gives 3DNow! and bit 30 its extension.
  const uint32_t kAll = 1u | 1u << 23 | 1u << 25 | 1u << 26;
  struct Case {
    const char* name;
    int has;
    uint32_t maxLeaf, edx1, maxExt, edxExt;
    const char* vendor;
    uint32_t fpu, mmx, now, nowExt, sse, sse2, flags;
  } cases[] = {
      {"no identification", 0, 1, kAll, 0x80000001, 3u << 30, "", 0, 0, 0, 0, 0, 0, 0},
      {"leaf 0 only", 1, 0, kAll, 0x80000001, 3u << 30, "", 0, 0, 1, 1, 0, 0, 0},
      {"everything", 1, 1, kAll, 0x80000001, 3u << 30, "GenuineIntel", 1, 1, 1, 1, 1, 1, 3},
      {"extended leaves end at 0x80000000", 1, 1, kAll, 0x80000000, 3u << 30, "GenuineIntel", 1, 1, 0, 0, 1, 1, 3},
      {"MMX only", 1, 1, 1u << 23, 0, 0, "GenuineIntel", 0, 1, 0, 0, 0, 0, 1},
      {"SSE without MMX", 1, 1, 1u << 25, 0, 0, "GenuineIntel", 0, 0, 0, 0, 1, 0, 2},
      {"3DNow! without the extension", 1, 1, 0, 0x80000008, 1u << 31, "GenuineIntel", 0, 0, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hasCpuid = c.has;
    leaves.clear();
    leaves[0] = {c.maxLeaf, Word("Genu"), Word("ntel"), Word("ineI")};
    leaves[1] = {0, 0, 0, c.edx1};
    leaves[0x80000000] = {c.maxExt, 0, 0, 0};
    leaves[0x80000001] = {0, 0, 0, c.edxExt};
    CpuFeatures f;
    // Setting 0x55 in every byte makes any field the detection leaves unwritten fail the checks
    // below.
    memset(&f, 0x55, sizeof f);
    EXPECT_EQ(DetectCpuFeatures(&f), &f);
    EXPECT_STREQ(f.vendor, c.vendor);
    EXPECT_EQ(f.FPU, c.fpu);
    EXPECT_EQ(f.MMX, c.mmx);
    EXPECT_EQ(f.ThreeDNow, c.now);
    EXPECT_EQ(f.ThreeDNowExt, c.nowExt);
    EXPECT_EQ(f.SSE, c.sse);
    EXPECT_EQ(f.SSE2, c.sse2);
    // MMX adds 1 and SSE adds 2, so "everything" gives 3. The "leaf 0 only" row shows that 3DNow!
    // is still read when the standard leaves are not.
    EXPECT_EQ(GetCpuFeatureFlags(), c.flags);
    EXPECT_EQ(HasCpuid(), c.has);
  }
}

TEST(Cpu, ThisProcessor) {
  CpuFeatures f;
  DetectCpuFeatures(&f);
#if defined(__x86_64__)
  EXPECT_EQ(strlen(f.vendor), 12u);
  EXPECT_EQ(f.MMX, 1u);
  EXPECT_EQ(f.SSE2, 1u);
  EXPECT_EQ(GetCpuFeatureFlags(), 3u);
#else
  EXPECT_EQ(GetCpuFeatureFlags(), 0u);
#endif
}

TEST(AlignedBuffer, Alignment) {
  struct Case {
    uintptr_t raw, want;
  } cases[] = {{0x1000, 0x1000}, {0x1008, 0x1008}, {0x1001, 0x1008}, {0x1007, 0x1008}, {0x100F, 0x1010}};
  for (const Case& c : cases) {
    EXPECT_EQ(AlignUp8(c.raw), c.want);
    EXPECT_LE(AlignUp8(c.raw) - c.raw, 7u);
  }
  for (size_t size : {0, 1, 7, 8, 1000}) {
    void *raw = nullptr, *aligned = nullptr;
    ASSERT_EQ(AllocAligned8(size, &raw, &aligned), 1);
    EXPECT_EQ((uintptr_t)aligned % 8, 0u);
    EXPECT_GE((char*)aligned, (char*)raw);
    EXPECT_LE((char*)aligned + size, (char*)raw + size + 7);
    memset(aligned, 0xAB, size);  // the sanitizer build proves the whole range is inside the block
    free(raw);
  }
}

TEST(AlignedBuffer, WrappingSizeRefused) {
  void* raw = (void*)1;
  void* aligned = (void*)2;
  // SIZE_MAX - 6 plus 7 bytes of padding wraps to exactly 0, so the smallest size that overflows
  // is refused too.
  EXPECT_EQ(AllocAligned8(SIZE_MAX, &raw, &aligned), 0);
  EXPECT_EQ(AllocAligned8(SIZE_MAX - 6, &raw, &aligned), 0);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(aligned, (void*)2) << "the aligned pointer is left untouched";
}

}  // namespace
