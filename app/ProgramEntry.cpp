// The program's entry point in its private library, called by the Project1 executable.
#include "app/Startup.h"

extern "C" __attribute__((visibility("default"))) int Project1Main(int argc, char** argv) {
    return Project1(argc, argv);
}
