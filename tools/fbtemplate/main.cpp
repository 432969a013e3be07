/*
 * Hands the command line to FbTemplateMain and returns its exit code unchanged.
 */
#include "FbTemplate.h"

int main(int argc, char** argv) { return ombrel::FbTemplateMain(argc, argv); }
