// In-place changes of 24-bit pixel buffers.
#ifndef KELVRIX_PIXELBUFFER_H
#define KELVRIX_PIXELBUFFER_H

// The buffers of vFlipData and hFlipData hold 3 bytes per pixel with each row
// filled up to a multiple of 4 bytes.
void vFlipData(unsigned char* data, int width, int height);
void hFlipData(unsigned char* data, int width, int height);
// Swaps the first and third byte of every 3-byte group; a trailing remainder
// of 1 or 2 bytes stays as it is. The buffer has no row fill.
void bgr2rgb(unsigned char* data, int length);

#endif
