// What every camera kind's recording that gets no frame must do.
#ifndef KELVRIX_TESTS_EMPTYRECORDING_H
#define KELVRIX_TESTS_EMPTYRECORDING_H

class LxCamera;

// Starts a recording on the open camera and stops it before any frame came
// (the camera makes none meanwhile): it leaves no file, and the stop says so
// in its own words.
void expectNoFileFromARecordingWithoutAFrame(LxCamera& camera);

#endif
