// What the host does differently by camera type (1 USB, 2 network, 3 generic
// UVC, 4 to 6 the vendor's UVC kinds). Three separate rules that happen to
// cover overlapping ranges of types; each is named for what it decides.
#ifndef KELVRIX_PANELS_CAMTYPERULES_H
#define KELVRIX_PANELS_CAMTYPERULES_H

// UVC cameras take exposure times as they are: no snapping to the
// light-frequency step and no stepping back into the range.
constexpr bool keepsExpTimeUnsnapped(int camType)
{
    return camType >= 3 && camType <= 6;
}

// The light-frequency panel's exposure step does not reach these cameras.
constexpr bool ignoresExpTimeStep(int camType)
{
    return camType >= 3 && camType <= 5;
}

// Exposure times are shown and typed in milliseconds rather than microseconds.
constexpr bool showsExpTimeInMs(int camType)
{
    return camType >= 4 && camType <= 6;
}

#endif
