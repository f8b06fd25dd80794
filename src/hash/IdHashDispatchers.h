// Every run-time choice of the engine in one list, for the tests and benchmarks that run each
// implementation of each step.
//
// Adding a dispatcher: make it in the family's Paths.cpp (a function-local
// `static TDispatcher<TStep> paths("name", kImplementations);`, the name in lower case and unique)
// and add its line to the list in IdHashDispatchers.cpp; give it a row of processor requirements in
// tests/unit/hash/ProcessorPathsTest.cpp. The differential fuzz target then chooses among its paths,
// the benchmarks print its choice, and its tests run each of its paths through SupportedPaths("name")
// (tests/support/Paths.h). quorvel_hash_tests fails for a dispatcher that the passes of the
// registered algorithms make and the list leaves out (Dispatchers.EveryDispatcherTheEngineMakesIsListed:
// one reached only through another entry point needs a call there), and for a listed one without a
// row of requirements (EveryStep/ProcessorPaths).
#pragma once

#include <span>
#include <string_view>

#include "IdHashDispatch.h"

// Every dispatcher of the engine, in the order of the families.
std::span<TDispatcherBase* const> AllDispatchers();
// The dispatcher of the step AStep ("crc32", "sha256"), nullptr when there is none.
TDispatcherBase* FindDispatcher(std::string_view AStep);
