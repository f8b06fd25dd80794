// Every run-time choice of the engine in one list, for the tests and benchmarks that run each
// implementation of each step.
//
// Adding a dispatcher: make it in the family's Paths.cpp (a function-local
// `static TDispatcher<TStep> paths("name", kImplementations);`) and add its line to the list in
// IdHashDispatchers.cpp. A dispatcher the engine makes but the list leaves out fails
// quorvel_hash_tests (Dispatchers.EveryDispatcherTheEngineMakesIsListed), and one without a row of
// processor requirements in ProcessorPathsTest.cpp fails there too.
#pragma once

#include <span>
#include <string_view>

#include "IdHashDispatch.h"

// Every dispatcher of the engine, in the order of the families.
std::span<TDispatcherBase* const> AllDispatchers();
// The dispatcher of the step AStep ("crc32", "sha256"), nullptr when there is none.
TDispatcherBase* FindDispatcher(std::string_view AStep);
