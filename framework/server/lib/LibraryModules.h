// The start-up of one library built from LibraryExports.cpp: each library links one source
// defining its module table and its main block (libOmbrel.so the catalogue's, the framework's
// test libraries the framework's).
#pragma once

#include <ombrel/server/LibraryStartup.h>

#include <span>

std::span<const ombrel::TLibraryModule> LibraryModules();
void LibraryMainBlock();
