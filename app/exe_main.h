#ifndef KELVRIX_EXE_MAIN_H
#define KELVRIX_EXE_MAIN_H

// Runs the program: returns the event loop's exit code, or -1 when the camera
// libraries cannot be loaded.
int exe_main(int argc, char* argv[]);

#endif
