// The start-up modules of one library built from LibraryExports.cpp: each library links one
// source defining the table (libOmbrel.so its modules, the test libraries none).
#pragma once

#include <ombrel/LibraryStartup.h>

#include <span>

std::span<const ombrel::TLibraryModule> LibraryModules();
