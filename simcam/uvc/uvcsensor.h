// What the firmware of a simulated sensor board makes of its sensor registers
// and exposure block: the light a frame collects. Each board's sensor counts
// its gain and exposure in its own way; the reference is 10 ms at unity gain.
#ifndef KELVRIX_SIMUVC_UVCSENSOR_H
#define KELVRIX_SIMUVC_UVCSENSOR_H

namespace simuvc {

class VendorUnits;

// The boards whose firmware exposes its sensor this way, by board.
enum class SensorBoard { None, B510A, B510B, B210A, B210C, B830A, B12AA };

// Light relative to 10 ms at unity gain (never below 0); -1 when the board
// has no such sensor or its registers hold no gain it knows.
double sensorLight(SensorBoard board, const VendorUnits& units);
// The light the firmware's automatic exposure settles on: its target (unit 3
// selector 7) against the default 48, at which the specimen shows its own levels.
double sensorTarget(VendorUnits& units);
// The mirrorings the sensor's read-out registers ask for; both false for a
// board whose registers are not modelled.
void sensorFlips(SensorBoard board, const VendorUnits& units, bool& horizontal, bool& vertical);

}  // namespace simuvc

#endif
