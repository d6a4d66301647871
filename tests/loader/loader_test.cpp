/*
 * Tests LXLibLoader, which loads the network and USB camera libraries from a folder. Each case
 * copies real built libraries or test fakes into a fresh temporary folder. The tests then check
 * whether initLoader succeeds, that it sets g_lib, and that operations a library lacks are listed
 * as missing and answer as failures instead of being called.
 */
#include "camera/LXLibLoader.h"
#include "testenv.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A folder of fake libraries, given by a build-time define.
const QString kLibs = QStringLiteral(KX_LOADER_LIBS);

// A folder holding copies of the given libraries.
struct LibFolder {
    // The temporary folder is deleted with the LibFolder, so no case sees an earlier case's files.
    QTemporaryDir dir;
    // A failed copy is recorded but does not stop the case.
    explicit LibFolder(const QStringList& sources) { EXPECT_TRUE(testenv::copyInto(sources, dir.path())); }
};

QString real(const char* name) { return testenv::binDir() + "/lib" + name + ".so"; }
QString fake(const char* folder, const char* name) { return kLibs + "/" + folder + "/lib" + name + ".so"; }

}  // namespace

TEST(LibLoader, FailsWithoutEitherLibraryOrPrefixExport)
{
    struct Case {
        const char* what;
        QStringList libs;
        bool ok;
    };
    // Success needs both libraries and the USB library's DllPrefix export; missing operations
    // alone do not make loading fail.
    const Case cases[] = {
        {"no libraries", {}, false},
        {"network library missing", {fake("partial", "dazavaz")}, false},
        {"USB library missing", {fake("emptynet", "zivozed")}, false},
        {"USB library without DllPrefix", {fake("noprefix", "dazavaz"), fake("emptynet", "zivozed")}, false},
        {"both present, operations missing", {fake("partial", "dazavaz"), fake("emptynet", "zivozed")}, true},
        {"the shipped simulated libraries", {real("dazavaz"), real("zivozed")}, true},
    };
    for (const Case& c : cases) {
        LibFolder folder(c.libs);
        LXLibLoader loader;
        // g_lib is cleared first, so the next check shows this initLoader call set it.
        g_lib = nullptr;
        EXPECT_EQ(loader.initLoader(folder.dir.path()), c.ok) << c.what;
        EXPECT_EQ(g_lib, &loader) << c.what << ": g_lib is set even when loading fails";
    }
}

TEST(LibLoader, ShippedLibrariesExportEveryOperation)
{
    LibFolder folder({real("dazavaz"), real("zivozed")});
    LXLibLoader loader;
    ASSERT_TRUE(loader.initLoader(folder.dir.path()));
    EXPECT_TRUE(loader.missingOperations().isEmpty()) << loader.missingOperations().join(", ").toStdString();
}

TEST(LibLoader, LongPrefixResolvesAndMissingOperationsAnswerFailure)
{
    LibFolder folder({fake("partial", "dazavaz"), fake("emptynet", "zivozed")});
    LXLibLoader loader;
    ASSERT_TRUE(loader.initLoader(folder.dir.path()));

    // Present under the 101-character prefix.
    int value = 0;
    // The fake get_Option writes option + 1, so option 6 gives 7.
    EXPECT_EQ(loader.Vexacam_get_Option(nullptr, 6, &value), VX_S_OK);
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(loader.missingOperations().join(' ').contains("get_Option"));

    // Missing: each answers as a failure of its kind instead of calling through null.
    EXPECT_EQ(loader.Vexacam_Open("any"), nullptr);
    EXPECT_EQ(loader.Vexacam_put_Option(nullptr, 5, 1), VX_E_NOTIMPL);
    EXPECT_EQ(loader.Vexacam_IoControl(nullptr, 0, 13, 0, &value), VX_E_NOTIMPL);
    EXPECT_LT(loader.Vexacam_Snap(nullptr, 0), 0);
    EXPECT_EQ(loader.Vexacam_EnumV2(nullptr), 0u);
    loader.Vexacam_HotPlug(nullptr, nullptr);
    EXPECT_EQ(loader.Vexanam_Open("any"), nullptr);
    EXPECT_LT(loader.Vexanam_Enum(nullptr, 64), 0);
    EXPECT_EQ(loader.Vexanam_get_Para(nullptr, 1, &value), VX_E_NOTIMPL);
    loader.Vexanam_Fini();
    // Missing operations are listed under their full names.
    EXPECT_TRUE(loader.missingOperations().contains("Vexanam_Init"));
}
