// What the processor offers the hash engine, detected once.
#pragma once

struct TCpuFeatures {
  bool FSsse3 = false;
  bool FSse41 = false;
  bool FSse42 = false;
  bool FPclmul = false;
  bool FAvx2 = false;
  bool FBmi1 = false;
  bool FBmi2 = false;
  bool FAvx512 = false;  // AVX-512 F, VL and BW, with the state enabled by the operating system
  bool FVpclmul = false;
  bool FSha = false;
};

// The features the processor and operating system offer.
const TCpuFeatures& DetectedCpuFeatures();

// The features the engine may use: the detected ones, or none at all when the environment
// variable QUORVEL_HASH_PORTABLE is set (to anything but "" or "0"), so that only the portable
// paths run.
const TCpuFeatures& CpuFeatures();
