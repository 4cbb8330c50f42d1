#include "app/start/ProgramStart.h"

int main(int argc, char** argv) { return runMovanta(argc, argv); }
