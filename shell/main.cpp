// The program Qib.
#include "shell/startup.h"

int main(int argc, char** argv) { return qib::RunQib(argc, argv); }
