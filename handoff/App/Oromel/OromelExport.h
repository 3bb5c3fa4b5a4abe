// The library is built with hidden symbols; only what is marked here is
// exported.
#pragma once

#define OROMEL_EXPORT __attribute__((visibility("default")))
