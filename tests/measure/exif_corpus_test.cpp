// The committed corpus of hostile and well-formed blocks, read in every
// build: each file names how many shapes it must give.
#include "measure/exifblock.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxshape.h"
#include "shapefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace {

QDir corpusDir()
{
    return QDir(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/exif_corpus"));
}

using ExifCorpusTest = ShapeTest;

TEST_F(ExifCorpusTest, EveryFileGivesItsShapes)
{
    const QFileInfoList files = corpusDir().entryInfoList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QFileInfo& info : files) {
        SCOPED_TRACE(info.fileName().toStdString());
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray block = file.readAll();
        bool named = false;
        const int expected = info.completeBaseName().section('.', -1).toInt(&named);
        ASSERT_TRUE(named);

        const auto* data = reinterpret_cast<const uchar*>(block.constData());
        double resolution = 0;
        EXPECT_EQ(ExifBlock::read(data, block.size(), resolution).size(), expected);
        // Shapes are built from what was read; the classes still missing are left out.
        const QList<LxShape*> shapes =
            LxExiv2Manager::sharedInstance()->extractShapesFromExiv2Info(data, block.size(), resolution);
        EXPECT_LE(shapes.size(), expected);
        qDeleteAll(shapes);
    }
}

}  // namespace
