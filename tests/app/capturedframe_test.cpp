// A frame of a series is written by the exact extension: "fits" to the FITS
// writer, anything else to the image writer; a failed write says so.
#include "testenv.h"

#include "app/capturedframe.h"
#include "app/cfits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(CapturedFrame, TheExactExtensionChoosesTheWriter)
{
    QTemporaryDir dir(testenv::scratchDir() + "/frames-XXXXXX");
    QImage image(33, 17, QImage::Format_RGB888);
    image.fill(QColor(200, 100, 50));
    struct Row {
        const char* name;
        bool written;
        bool fits;
    };
    const Row rows[] = {
        {"a.fits", true, true},
        {"b.png", true, false},
        {"c.jpg", true, false},
        // Upper case is not the FITS writer's; no image writer knows it either.
        {"d.FITS", false, false},
        {"no-extension", false, false},
    };
    for (const Row& row : rows) {
        const QString path = dir.path() + '/' + row.name;
        EXPECT_EQ(writeCapturedFrame(image, path), row.written) << row.name;
        EXPECT_EQ(QFile::exists(path), row.written) << row.name;
        int32_t width = 0, height = 0, channels = 0, bitpix = 0;
        void* data = CFits::io().read(path.toUtf8().constData(), width, height, channels, bitpix);
        EXPECT_EQ(data != nullptr, row.fits) << row.name;
        if (data) {
            EXPECT_EQ(width, 33);
            EXPECT_EQ(channels, 3);
            std::free(data);
        } else if (row.written) {
            EXPECT_EQ(QImage(path).size(), image.size()) << row.name;
        }
    }
}

TEST(CapturedFrame, NothingIsWrittenWithoutAnImageOrAName)
{
    QTemporaryDir dir(testenv::scratchDir() + "/frames-XXXXXX");
    EXPECT_FALSE(writeCapturedFrame(QImage(), dir.path() + "/a.png"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/a.png"));
    EXPECT_FALSE(writeCapturedFrame(QImage(4, 4, QImage::Format_RGB888), QString()));
}
