// The host object that the bootstrap script receives as the global __qvHost:
// the script arguments, the version and the host functions.
#pragma once

#include <quickjs.h>

#include <string>
#include <vector>

#include "base/error.h"

namespace qv {

class HttpHost;
class Timers;

// Builds the host object (args, version, testRun, print, readText, writeText, the web
// globals' loadGlobal, webNatives and defineLazyGlobals, and the HTTP host's listen, close,
// respond) and publishes it as the global __qvHost.
MaybeError installBindings(JSContext* ctx, HttpHost& host, Timers& timers,
                           const std::vector<std::string>& args, bool testRun);

}  // namespace qv
