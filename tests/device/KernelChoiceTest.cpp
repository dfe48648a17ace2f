// The kernel family asked for through the environment: taken when the CPU runs it, otherwise the
// widest one with a line that names the request and what is drawn instead.
#include <gtest/gtest.h>

#include <string>

#include "device/raster/KernelChoice.h"

namespace vt {
namespace {

using raster::KernelFamily;

bool Avx2Only(KernelFamily family) { return family != KernelFamily::Avx512; }

TEST(KernelChoice, RequestsTakenWhereTheCpuRunsThemElseTheWidestWithANote) {
  struct Case {
    const char* requested;
    KernelFamily chosen;
    const char* noteHas;  // null: no note
  };
  const Case cases[] = {
      {nullptr, KernelFamily::Avx2, nullptr},
      {"", KernelFamily::Avx2, nullptr},
      {"scalar", KernelFamily::Scalar, nullptr},
      {"AVX2", KernelFamily::Avx2, nullptr},
      {"avx512", KernelFamily::Avx2, "VELTURNA_KERNELS=avx512: this CPU does not run it; drawing with avx2"},
      {"sse2", KernelFamily::Avx2, "VELTURNA_KERNELS=sse2: not a kernel family"},
  };
  for (const Case& c : cases) {
    std::string note = "left over";
    EXPECT_EQ(raster::ChooseKernelFamily(c.requested, KernelFamily::Avx2, Avx2Only, note), c.chosen)
        << (c.requested ? c.requested : "(none)");
    if (c.noteHas == nullptr)
      EXPECT_TRUE(note.empty()) << note;
    else
      EXPECT_NE(note.find(c.noteHas), std::string::npos) << note;
    EXPECT_EQ(note.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace vt
