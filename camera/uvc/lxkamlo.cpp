/*
 * The capture-thread callbacks, which find their driver through the context pointer, and the
 * colour-temperature check built on the subclass's range.
 */
#include "lxkamlo.h"

#include <cstring>

void LxKAMLO::eventCallback(void* context, int width, int height, void* data)
{
    auto* driver = static_cast<LxKAMLO*>(context);
    if (!driver || !data || width <= 0 || height <= 0)
        return;
    // The sensor boards send a last row that is not picture: repeat the one above.
    if (height >= 2) {
        // Row stride of a 24-bit frame padded to 4 bytes: width 10 gives (240 + 31) / 32 × 4 = 32
        // bytes.
        const size_t row = static_cast<size_t>((width * 24 + 31) / 32) * 4;
        auto* bytes = static_cast<unsigned char*>(data);
        std::memcpy(bytes + row * static_cast<size_t>(height - 1), bytes + row * static_cast<size_t>(height - 2), row);
    }
    emit driver->imageCome(data, width, height);
}

unsigned char* LxKAMLO::bufferCallback(void* context, int width, int height)
{
    auto* driver = static_cast<LxKAMLO*>(context);
    LxKamloFrameTarget* target = driver ? driver->m_target.load() : nullptr;
    return target ? target->frameBuffer(width, height) : nullptr;
}

bool LxKAMLO::isTemptureSupported()
{
    // Starting at -1 makes a range the subclass leaves unwritten fail the check.
    long minimum = -1, maximum = -1, def = -1;
    getDefaultColorTempture(&minimum, &maximum, &def);
    return minimum > 0 && minimum < maximum && def >= minimum && def <= maximum;
}
