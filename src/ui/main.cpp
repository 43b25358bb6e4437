/*
 * Entry point that hands the command line to RunProgram and returns its result.
 */
#include "ui/main/Program.h"

int main(int argc, char** argv) { return kelvora::RunProgram(argc, argv); }
